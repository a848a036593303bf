#include "devices/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "devices/files.h"
#include "devices/io_status.h"
#include "tests/harness/faults.h"
#include "tests/harness/harness.h"

namespace {

using namespace devices;
namespace fs = std::filesystem;

class DrivesTest : public ::testing::Test {
 protected:
  harness::TempDir medium, target, other;
  void SetUp() override {
    harness::Boot();
    harness::WriteFile(medium / "installer", "");
    fs::create_directories(target / "Games" / "Old");
    harness::WriteFile(target / "Games" / "Readme.TXT", "hello");
    harness::MapDrives("C=" + target.path.string() + ";D=" + other.path.string(), "",
                       (medium / "installer").string(), "/");
  }
};

TEST_F(DrivesTest, ProgramOnDriveAAndStartsInItsDirectoryWhenTheWorkingDirIsElsewhere) {
  EXPECT_EQ(ToUtf8(ProgramPath()), "A:\\installer");
  EXPECT_EQ(ToUtf8(CurrentDirectory()), "A:\\");
}

TEST_F(DrivesTest, WorkingDirectoryInsideADriveBecomesTheCurrentDirectory) {
  harness::MapDrives("C=" + target.path.string(), "", (medium / "installer").string(),
                     (target / "Games" / "Old").string());
  EXPECT_EQ(ToUtf8(CurrentDirectory()), "C:\\Games\\Old");
}

TEST_F(DrivesTest, NamesMatchExactlyFirstThenWithoutCase) {
  Resolved r = ResolvePath("c:\\GAMES\\readme.txt"_cp);
  EXPECT_EQ(r.failure, 0);
  EXPECT_EQ(r.hostPath, fs::canonical(target.path).string() + "/Games/Readme.TXT");
  File f;
  OpenFile(f, "C:\\games\\README.TXT"_cp, 1);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(FileSize(f), 5);
}

TEST_F(DrivesTest, PathsNeverLeaveTheirDrive) {
  // A file just outside drive C:'s directory, which no DOS path may reach.
  std::string root = fs::canonical(target.path).string();
  for (const char* p : {"C:\\..\\..\\..\\etc\\passwd", "C:..\\..", "C:/../../etc",
                        "C:\\a\\..\\..\\..", "C:\\Games\\..\\..\\x"}) {
    Resolved r = ResolvePath(String(std::string_view(p)));
    EXPECT_EQ(r.hostPath.compare(0, root.size(), root), 0) << p << " gave " << r.hostPath;
  }
  String withNul(std::string_view("C:\\Games\0\\..\\..\\..\\etc", 22));
  EXPECT_EQ(ResolvePath(withNul).hostPath, root + "/Games");
  EXPECT_EQ(ResolvePath("C:\\..\\Games\\Old"_cp).hostPath, root + "/Games/Old");
}

TEST_F(DrivesTest, ChangeDirWithDosSemantics) {
  File f;
  ChangeDir("C:\\Games"_cp);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ToUtf8(CurrentDirectory()), "C:\\GAMES");
  ChangeDir("old"_cp);  // relative to the current directory
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(ToUtf8(CurrentDirectory()), "C:\\GAMES\\OLD");
  // Up one level at a time: from the first level to the root, and no further.
  for (const char* up : {"C:\\GAMES", "C:\\", "C:\\"}) {
    ChangeDir(".."_cp);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(ToUtf8(CurrentDirectory()), up);
    OpenFile(f, "Games\\Readme.TXT"_cp, 1);  // relative names start there
    EXPECT_EQ(IOResult(), std::string_view(up) == "C:\\" ? 0 : kPathNotFound) << up;
  }
  ChangeDir("Games\\Old"_cp);
  EXPECT_EQ(IOResult(), 0);

  ChangeDir("Q:\\"_cp);  // an invalid drive changes nothing
  EXPECT_EQ(IOResult(), kInvalidDrive);
  EXPECT_EQ(ToUtf8(CurrentDirectory()), "C:\\GAMES\\OLD");

  ChangeDir("D:\\T3"_cp);  // the drive stays selected though the directory is missing
  EXPECT_EQ(IOResult(), kPathNotFound);
  EXPECT_EQ(ToUtf8(CurrentDirectory()), "D:\\");

  ChangeDir("C:\\Games\\Readme.txt"_cp);  // a file is no directory
  EXPECT_EQ(IOResult(), kPathNotFound);
  EXPECT_EQ(ToUtf8(CurrentDirectory()), "C:\\GAMES\\OLD") << "C: keeps its own directory";
}

TEST_F(DrivesTest, MakeDirCreatesUnderTheGivenName) {
  MakeDir("D:\\T3"_cp);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(fs::is_directory(other / "T3"));
  MakeDir("D:\\t3"_cp);  // exists already (case does not matter)
  EXPECT_EQ(IOResult(), kAccessDenied);
  MakeDir("D:\\X\\Y"_cp);
  EXPECT_EQ(IOResult(), kPathNotFound);
  MakeDir("R:\\T3"_cp);
  EXPECT_EQ(IOResult(), kInvalidDrive);
  harness::WriteFile(target / "T3", "a file where the directory should be");
  MakeDir("C:\\T3"_cp);
  EXPECT_NE(IOResult(), 0);
}

// A directory that may be written but not read (mode 0333) cannot be opened for the fsync
// that puts a new directory's entry on the disk: the whole file system is synced instead, and
// where that fails, the new directory is removed again and the failure reported, never
// skipped in silence.
TEST_F(DrivesTest, ADirectoryMadeInAnUnreadableOneIsSyncedThroughTheFileSystem) {
  fs::permissions(target.path, fs::perms::owner_write | fs::perms::owner_exec |
                                   fs::perms::group_write | fs::perms::group_exec |
                                   fs::perms::others_write | fs::perms::others_exec);
  for (int syncfsError : {0, EIO}) {
    int status = harness::InChild(
        [&] {
          return harness::DropPrivileges() &&
                 (syncfsError == 0 || harness::FailSyscall(SYS_syncfs, syncfsError));
        },
        [] {
          MakeDir("C:\\T3"_cp);
          return static_cast<int>(IOResult());
        });
    EXPECT_EQ(status, syncfsError ? kWriteError : 0) << "syncfs errno " << syncfsError;
    EXPECT_EQ(fs::is_directory(target / "T3"), syncfsError == 0) << "syncfs errno " << syncfsError;
    fs::remove(target / "T3");
  }
}

// Where the parent's fsync fails, the directory is not made: the report that it could not be
// made is true, and a new run does not find it.
TEST_F(DrivesTest, ADirectoryWhoseEntryCannotBeSyncedIsNotMade) {
  harness::FailingDirectorySync failing(EIO);
  MakeDir("D:\\T3"_cp);
  EXPECT_EQ(IOResult(), kWriteError);
  EXPECT_FALSE(fs::exists(other / "T3"));
}

TEST_F(DrivesTest, FreeSpace) {
  harness::MapDrives(
      "C=" + target.path.string() + ";D=" + other.path.string() + ";E=" + other.path.string(),
      "C=5999999;D=99999999999", (medium / "installer").string(), "/");
  EXPECT_EQ(DiskFree(3), 5999999);
  EXPECT_EQ(DiskFree(4), 2147483647) << "large figures are capped";
  EXPECT_GE(DiskFree(5), 0) << "the host's own figure";
  EXPECT_EQ(DiskFree(6), -1) << "no drive F:";
  EXPECT_EQ(DiskFree(27), -1);
  EXPECT_EQ(DiskFree(0), DiskFree(1)) << "0 is the current drive (A:)";
}

TEST(DriveMapTest, MalformedEntriesAreRefusedWithTheirName) {
  harness::Boot();
  harness::TempDir dir;
  std::string prog = (dir / "installer").string();
  harness::WriteFile(prog, "");
  struct Case {
    const char* drives;
    const char* free;
    const char* named;
  } cases[] = {
      {"C", nullptr, "\"C\""},
      {"1=/tmp", nullptr, "\"1=/tmp\""},
      {"CD=/tmp", nullptr, "\"CD=/tmp\""},
      {"C=/no/such/directory", nullptr, "\"C=/no/such/directory\""},
      {"C=/tmp", "C=lots", "\"C=lots\""},
      {"C=/tmp", "C", "\"C\""},
      {"C=/tmp", "C=-5", "\"C=-5\""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ConfigureDrives(c.drives, c.free, prog, "/", error)) << c.drives;
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(ConfigureDrives(("A=" + fs::temp_directory_path().string()).c_str(), nullptr,
                               "/usr/bin/installer", "/", error));
  EXPECT_NE(error.find("no drive"), std::string::npos) << error;
}

// The hard disks are looked for from C: up to the first letter without a drive: a map with
// none, or with one the look can never reach, is refused at start with the letters named,
// instead of a screen that says no drive has room.
TEST(DriveMapTest, HardDisksTheDriveScanCannotReachAreRefused) {
  harness::Boot();
  harness::TempDir dir;
  std::string prog = (dir / "installer").string();
  harness::WriteFile(prog, "");
  const std::string d = dir.path.string();
  struct Case {
    std::string drives;
    const char* said;  // null: no error
  } cases[] = {
      {"", "DOS_DRIVES names no hard-disk drive (C: to Z:)"},
      {";;", "DOS_DRIVES names no hard-disk drive (C: to Z:)"},
      {"A=" + d, "DOS_DRIVES names no hard-disk drive (C: to Z:)"},
      {"C=" + d + ";E=" + d, "first letter without a drive (D:), so E: would never be offered"},
      {"D=" + d, "first letter without a drive (C:), so D: would never be offered"},
      {"C=" + d + ";D=" + d + ";F=" + d + ";Z=" + d, "(E:), so F:, Z: would never be offered"},
      {"C=" + d, nullptr},
      {"E=" + d + ";C=" + d + ";D=" + d, nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    bool ok = ConfigureDrives(c.drives.c_str(), nullptr, prog, "/", error);
    EXPECT_EQ(ok, c.said == nullptr) << c.drives << ": " << error;
    if (c.said) {
      EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
  }
}

// Without DOS_DRIVES, C: is the home directory; with none to be had there is no C: and
// nothing to install to, which the host configuration says instead of a screen that does not.
TEST(DriveMapTest, WithoutDosDrivesAHomeDirectoryIsNeeded) {
  harness::Boot();
  harness::TempDir dir;
  std::string prog = (dir / "installer").string();
  harness::WriteFile(prog, "");
  const char* saved = std::getenv("HOME");
  std::string savedHome = saved ? saved : "";
  struct Case {
    const char* home;  // null: unset
    const char* said;  // null: no error
  } cases[] = {{nullptr, "HOME is not set; name the drives in DOS_DRIVES"},
               {"", "HOME is not set; name the drives in DOS_DRIVES"},
               {"/no/such/home",
                "HOME (/no/such/home) is no directory; name the drives in "
                "DOS_DRIVES"},
               {"home", nullptr}};
  for (const Case& c : cases) {
    std::string home = c.home && std::string(c.home) == "home" ? dir.path.string() : "";
    if (!c.home)
      unsetenv("HOME");
    else
      setenv("HOME", home.empty() ? c.home : home.c_str(), 1);
    std::string error;
    bool ok = ConfigureDrives(nullptr, nullptr, prog, "/", error);
    if (c.said) {
      EXPECT_FALSE(ok) << (c.home ? c.home : "unset");
      EXPECT_EQ(error, c.said);
    } else {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(Drives.drives[3].hostDirectory, fs::canonical(dir.path).string());
    }
  }
  if (saved)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

// The program's DOS path, and any 8.3 name beside it, must fit in a DOS path of 79
// characters; otherwise the drive is named in the error (a source path cut short would be
// asked for as a missing diskette for ever).
TEST(DriveMapTest, AProgramPathTooLongForDosIsAHostConfigurationError) {
  harness::Boot();
  harness::TempDir dir;
  // A:\ + directory + \ + program: 3 + d + 1 + n characters.
  struct Case {
    std::size_t directory, name;
    bool fits;
  } cases[] = {
      {63, 12, true},   // A:\...\ is 67 characters: room for NAME1234.EXT, 79 in all
      {64, 11, false},  // 79 in all, but a 12-character name beside it would make 80
      {40, 40, false},  // 84 in all
      {20, 9, true},
  };
  char letter = 'a';
  for (const Case& c : cases) {
    fs::path d = dir / std::string(c.directory, letter++);
    fs::create_directories(d);
    fs::path prog = d / std::string(c.name, 'p');
    harness::WriteFile(prog, "");
    std::string error;
    bool ok = ConfigureDrives(("A=" + dir.path.string() + ";C=" + dir.path.string()).c_str(),
                              nullptr, prog.string(), "/", error);
    EXPECT_EQ(ok, c.fits) << c.directory << "+" << c.name << ": " << error;
    if (!c.fits) {
      EXPECT_NE(error.find("drive A:"), std::string::npos) << error;
      EXPECT_NE(error.find("79 characters"), std::string::npos) << error;
    }
  }
}

// The program's folder must be the one its DOS path names, also in upper case as the
// installer uses it: otherwise the files beside the program are asked for as a missing
// diskette for ever, or taken from another folder and reported as installed.
TEST(DriveMapTest, AProgramFolderItsDosPathDoesNotNameIsAHostConfigurationError) {
  harness::Boot();
  struct Case {
    std::vector<std::string> folders;  // made below A:; the program sits in the first
    bool fits;
  } cases[] = {
      {{"back\\slash"}, false},  // read as the folders BACK and SLASH
      {{"foo", "FOO"}, false},   // A:\FOO\ is the other folder
      {{"FOO", "foo"}, true},
      {{"Medien f\u00fcr \u00dcber"}, true},  // ü stays, Ü matches itself
      {{"sub", "sub/inner"}, true},
  };
  for (const Case& c : cases) {
    harness::TempDir dir;
    for (const auto& f : c.folders) fs::create_directories(dir / f);
    fs::path prog = dir / c.folders[0] / "installer";
    harness::WriteFile(prog, "");
    std::string error;
    bool ok = ConfigureDrives(("A=" + dir.path.string() + ";C=/").c_str(), nullptr, prog.string(),
                              "/", error);
    EXPECT_EQ(ok, c.fits) << c.folders[0] << ": " << error;
    if (!c.fits) {
      EXPECT_NE(error.find("drive A:"), std::string::npos) << error;
      EXPECT_NE(error.find(c.folders[0]), std::string::npos) << error;
    }
  }
}

// The working directory is the current one only under a DOS path that leads back to it, as
// given and in upper case; else the program's folder is, as when no drive holds it. Files
// looked for there (the help) must never come from a sibling that reads the same.
TEST(DriveMapTest, AWorkingDirectoryItsDosPathDoesNotNameIsNotTheCurrentOne) {
  harness::Boot();
  struct Case {
    std::vector<std::string> folders;  // made on C:; the working directory is the first
    bool current;
  } cases[] = {
      {{"back\\slash"}, false}, {{"foo", "FOO"}, false},  // C:\FOO is the other folder
      {{"FOO", "foo"}, true},   {{"sub", "sub/inner"}, true}, {{"sub/inner"}, true},
  };
  for (const Case& c : cases) {
    harness::TempDir medium, disk;
    harness::WriteFile(medium / "installer", "");
    for (const auto& f : c.folders) fs::create_directories(disk / f);
    std::string error;
    ASSERT_TRUE(ConfigureDrives(("C=" + disk.path.string()).c_str(), nullptr,
                                (medium / "installer").string(), (disk / c.folders[0]).string(),
                                error))
        << error;
    std::string current = ToUtf8(CurrentDirectory());
    EXPECT_EQ(current != "A:\\", c.current) << c.folders[0] << ": " << current;
  }
  // Two folders whose names code page 437 lacks both read as C:\??: only the one a look-up
  // finds first is ever the current directory.
  harness::TempDir medium, disk;
  harness::WriteFile(medium / "installer", "");
  int current = 0;
  for (const char* f : {"\u65e5\u672c", "\u4e2d\u6587"}) fs::create_directories(disk / f);
  for (const char* f : {"\u65e5\u672c", "\u4e2d\u6587"}) {
    std::string error;
    ASSERT_TRUE(ConfigureDrives(("C=" + disk.path.string()).c_str(), nullptr,
                                (medium / "installer").string(), (disk / f).string(), error));
    current += ToUtf8(CurrentDirectory()) != "A:\\";
  }
  EXPECT_EQ(current, 1);
}

// Two folders whose names code page 437 lacks both read as A:\??\: only the one that a
// look-up finds first can hold the program, never both.
TEST(DriveMapTest, FoldersCodePage437CannotTellApartNameOnlyOne) {
  harness::Boot();
  harness::TempDir dir;
  int fits = 0;
  for (const char* f : {"\u65e5\u672c", "\u4e2d\u56fd"}) {
    fs::create_directories(dir / f);
    harness::WriteFile(dir / f / "installer", "");
  }
  for (const char* f : {"\u65e5\u672c", "\u4e2d\u56fd"}) {
    std::string error;
    fits += ConfigureDrives(("A=" + dir.path.string() + ";C=/").c_str(), nullptr,
                            (dir / f / "installer").string(), "/", error);
  }
  EXPECT_EQ(fits, 1);
}

}  // namespace
