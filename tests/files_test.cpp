#include "devices/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "devices/drives.h"
#include "devices/io_status.h"
#include "devices/process.h"
#include "tests/harness/faults.h"
#include "tests/harness/harness.h"

namespace {

using namespace devices;
namespace fs = std::filesystem;

// A character device node like the host's /dev/zero, placed where a file is expected; where
// the host allows no device nodes, a FIFO stands in for it.
void MakeZeroDevice(const fs::path& p) {
  if (!harness::MakeDevice(p, 1, 5)) {
    ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0) << p;
  }
}

// A file that is not open fails the next operation with "file not open".
bool NotOpen(File& f) {
  IOResult();
  FileSize(f);
  return IOResult() == kFileNotOpen;
}

class FilesTest : public ::testing::Test {
 protected:
  harness::TempDir dir;
  void SetUp() override {
    harness::Boot();
    harness::WriteFile(dir / "installer", "");
    harness::MapDrives("C=" + dir.path.string(), "", (dir / "installer").string(),
                       dir.path.string());
  }
};

TEST_F(FilesTest, DosCodesForFailures) {
  File f;
  OpenFile(f, "C:\\MISSING.TXT"_cp, 1);
  EXPECT_EQ(IOResult(), kFileNotFound);
  OpenFile(f, "C:\\NODIR\\FILE.TXT"_cp, 1);
  EXPECT_EQ(IOResult(), kPathNotFound);
  OpenFile(f, "K:\\FILE.TXT"_cp, 1);
  EXPECT_EQ(IOResult(), kInvalidDrive);
  char buf[4];
  EXPECT_EQ(ReadRecords(f, buf, 4), 0u);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  ReadRecord(f, buf);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  SeekRecord(f, 1);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  EXPECT_FALSE(AtEndOfFile(f));
  EXPECT_EQ(IOResult(), kFileNotOpen);
  EXPECT_EQ(FileSize(f), 0);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  CloseFile(f);
  EXPECT_EQ(IOResult(), kFileNotOpen);
  fs::create_directory(dir / "SUB");
  CreateFile(f, "C:\\SUB"_cp, 1);
  EXPECT_EQ(IOResult(), kAccessDenied);
}

TEST_F(FilesTest, RecordsSeekEndOfFileAndSize) {
  File f;
  CreateFile(f, "c:\\data.bin"_cp, 10);
  EXPECT_EQ(IOResult(), 0);
  std::string records = "0123456789abcdefghijABCDEFGHIJ";
  EXPECT_EQ(WriteRecords(f, records.data(), 3), 3u);
  EXPECT_EQ(FileSize(f), 3);
  CloseFile(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(fs::exists(dir / "data.bin")) << "created under the name as given";

  OpenFile(f, "C:\\DATA.BIN"_cp, 10);
  EXPECT_EQ(IOResult(), 0);
  char rec[10];
  SeekRecord(f, 2);
  EXPECT_FALSE(AtEndOfFile(f));
  ReadRecord(f, rec);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(std::string(rec, 10), "ABCDEFGHIJ");
  EXPECT_TRUE(AtEndOfFile(f));
  ReadRecord(f, rec);  // past the end
  EXPECT_EQ(IOResult(), kReadError);
  OpenFile(f, "C:\\DATA.BIN"_cp, 10);  // reopening rewinds
  ReadRecord(f, rec);
  EXPECT_EQ(std::string(rec, 10), "0123456789");
  CloseFile(f);
}

TEST_F(FilesTest, ShortRecordReadFailsAndBlockReadsCountWholeRecords) {
  harness::WriteFile(dir / "SHORT.HIX", std::string(86 + 40, 'x'));
  File f;
  OpenFile(f, "C:\\SHORT.HIX"_cp, 86);
  char rec[86];
  ReadRecord(f, rec);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_FALSE(AtEndOfFile(f));
  ReadRecord(f, rec);
  EXPECT_EQ(IOResult(), kReadError) << "a partial last record fails";

  OpenFile(f, "C:\\SHORT.HIX"_cp, 1);
  std::string buf(2048, '\0');
  EXPECT_EQ(ReadRecords(f, buf.data(), 2048), 126u);
  EXPECT_EQ(ReadRecords(f, buf.data(), 2048), 0u);
  EXPECT_EQ(IOResult(), 0) << "a short block read is no failure";
}

TEST_F(FilesTest, ReadOnlyModeAndDirectoriesThatOpenButCannotBeRead) {
  harness::WriteFile(dir / "SRC", "abc");
  File f;
  FileMode = 0;
  OpenFile(f, "C:\\SRC"_cp, 1);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(WriteRecords(f, "x", 1), 0u);
  EXPECT_EQ(IOResult(), kAccessDenied);
  fs::create_directory(dir / "TAVOREN3.001");
  OpenFile(f, "C:\\TAVOREN3.001"_cp, 1);
  EXPECT_EQ(IOResult(), 0) << "a directory opens read-only, as the host allows";
  char buf[16];
  ReadRecords(f, buf, 16);
  EXPECT_EQ(IOResult(), kReadError);
  FileMode = 2;
  OpenFile(f, "C:\\TAVOREN3.001"_cp, 1);
  EXPECT_EQ(IOResult(), kAccessDenied);
}

TEST_F(FilesTest, CreateTruncatesAndBufferedDataReachesTheDisk) {
  harness::WriteFile(dir / "OUT", std::string(10000, 'o'));
  // Small blocks that fill the platform's buffer several times over, then one block larger
  // than the buffer, read back in small and in large pieces.
  std::string expected;
  for (int i = 0; i < 600; ++i) expected += std::string(2048, static_cast<char>('a' + i % 26));
  std::string big(3 << 20, 'Z');
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>(i % 251);
  File f;
  CreateFile(f, "C:\\OUT"_cp, 1);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(WriteRecords(f, expected.data() + i * 2048, 2048), 2048u);
  ASSERT_EQ(WriteRecords(f, big.data(), static_cast<std::uint32_t>(big.size())), big.size());
  EXPECT_EQ(FileSize(f), static_cast<std::int64_t>(expected.size() + big.size()));
  CloseFile(f);
  EXPECT_EQ(IOResult(), 0);
  expected += big;
  EXPECT_TRUE(harness::ReadFile(dir / "OUT") == expected);

  OpenFile(f, "C:\\OUT"_cp, 1);
  std::string back(expected.size(), '\0');
  std::size_t at = 0;
  for (int i = 0; i < 300; ++i) at += ReadRecords(f, back.data() + at, 2048);
  at += ReadRecords(f, back.data() + at, static_cast<std::uint32_t>(back.size() - at));
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(at, expected.size());
  EXPECT_TRUE(back == expected);
  CloseFile(f);
}

TEST_F(FilesTest, OpenFilesAreClosedAndFlushedWhenTheProcessEnds) {
  File f;
  CreateFile(f, "C:\\PARTIAL"_cp, 1);
  WriteRecords(f, "partial", 7);
  auto r = harness::Run([] { Halt(0); });
  EXPECT_TRUE(r.ended);
  EXPECT_TRUE(NotOpen(f));
  EXPECT_EQ(harness::ReadFile(dir / "PARTIAL"), "partial");
}

// A FIFO or a device is never opened on the host: it gives a handle that opens at once and
// cannot be read (nor written), whatever the open mode; a directory as before.
TEST_F(FilesTest, FilesThatAreNotRegularOpenAtOnceAndCannotBeRead) {
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0666), 0);
  MakeZeroDevice(dir / "ZERO");
  harness::FifoUnblocker unblocker({dir / "FIFO", dir / "ZERO"});
  for (const char* name : {"C:\\FIFO", "C:\\ZERO"}) {
    for (std::uint8_t mode : {0, 2}) {
      File f;
      FileMode = mode;
      OpenFile(f, String(std::string_view(name)), 1);
      EXPECT_EQ(IOResult(), 0) << name << " mode " << int(mode);
      char buf[2048];
      EXPECT_EQ(ReadRecords(f, buf, sizeof buf), 0u) << name;
      EXPECT_EQ(IOResult(), kReadError) << name << " mode " << int(mode);
      EXPECT_EQ(WriteRecords(f, buf, 16), 0u) << name;
      EXPECT_NE(IOResult(), 0) << name << " mode " << int(mode);
      CloseFile(f);
      EXPECT_EQ(IOResult(), 0);
    }
  }
  FileMode = 2;
  // A link on the medium to a device is followed, and meets the same.
  fs::create_symlink(dir / "ZERO", dir / "LINKED");
  File f;
  OpenFile(f, "C:\\LINKED"_cp, 1);
  EXPECT_EQ(IOResult(), 0);
  char buf[16];
  ReadRecords(f, buf, sizeof buf);
  EXPECT_EQ(IOResult(), kReadError);
}

// Help files and the like: only a regular file opens, read-only whatever the open mode;
// anything else fails as access denied, so a reader treats it as missing.
TEST_F(FilesTest, OpenToReadTakesOnlyRegularFilesAndNeverWrites) {
  harness::WriteFile(dir / "HELP.HIX", "index");
  fs::create_directory(dir / "SUBDIR");
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0666), 0);
  MakeZeroDevice(dir / "ZERO");
  harness::FifoUnblocker unblocker({dir / "FIFO", dir / "ZERO"});
  File f;
  OpenFileToRead(f, "C:\\help.hix"_cp, 1);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(FileSize(f), 5);
  EXPECT_EQ(WriteRecords(f, "x", 1), 0u);
  EXPECT_EQ(IOResult(), kAccessDenied);
  struct Case {
    const char* path;
    std::uint16_t status;
  } cases[] = {{"C:\\SUBDIR", kAccessDenied},
               {"C:\\FIFO", kAccessDenied},
               {"C:\\ZERO", kAccessDenied},
               {"C:\\MISSING", kFileNotFound},
               {"C:\\NO\\HELP.HIX", kPathNotFound}};
  for (const Case& c : cases) {
    OpenFileToRead(f, String(std::string_view(c.path)), 86);
    EXPECT_EQ(IOResult(), c.status) << c.path;
    EXPECT_TRUE(NotOpen(f)) << c.path;
  }
  EXPECT_EQ(harness::ReadFile(dir / "HELP.HIX"), "index");
}

// A link at the name that is created (symbolic, or a second name of a file elsewhere) is
// removed and a regular file made in its place; what it pointed to is left alone. Links on the way
// (a directory elsewhere) are followed.
TEST_F(FilesTest, CreatingNeverWritesThroughALinkAtTheName) {
  harness::TempDir elsewhere;
  harness::WriteFile(elsewhere / "precious.txt", "the user's own file");
  fs::create_directory(elsewhere / "adir");
  fs::create_directory(elsewhere / "t3");
  fs::create_symlink(elsewhere / "precious.txt", dir / "TOFILE");
  fs::create_symlink(elsewhere / "nothing-here", dir / "DANGLING");
  fs::create_symlink(elsewhere / "adir", dir / "TODIR");
  fs::create_symlink(elsewhere / "t3", dir / "T3");
  harness::WriteFile(elsewhere / "second-name.txt", "another of the user's files");
  fs::create_hard_link(elsewhere / "second-name.txt", dir / "HARD");
  for (const char* name : {"TOFILE", "dangling", "TODIR", "HARD", "T3\\FILE1.EXE"}) {
    File f;
    CreateFile(f, "C:\\"_cp + String(std::string_view(name)), 1);
    ASSERT_EQ(IOResult(), 0) << name;
    EXPECT_EQ(WriteRecords(f, "archive", 7), 7u);
    CloseFile(f);
    EXPECT_EQ(IOResult(), 0);
  }
  for (const char* name : {"TOFILE", "DANGLING", "TODIR", "HARD"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name))) << name;
    EXPECT_EQ(harness::ReadFile(dir / name), "archive") << name;
  }
  EXPECT_EQ(harness::ReadFile(elsewhere / "precious.txt"), "the user's own file");
  EXPECT_EQ(harness::ReadFile(elsewhere / "second-name.txt"), "another of the user's files")
      << "a file with a second name elsewhere gets a new file of its own at this name";
  EXPECT_FALSE(fs::exists(elsewhere / "nothing-here"));
  EXPECT_TRUE(fs::is_empty(elsewhere / "adir"));
  EXPECT_TRUE(fs::is_symlink(dir / "T3")) << "a linked directory is followed";
  EXPECT_EQ(harness::ReadFile(elsewhere / "t3" / "FILE1.EXE"), "archive");
}

// A second name made for an existing destination between the look at it and its open (here
// just before the open) shows on the open file: the name gets a file of its own, and the other
// name keeps what it showed.
TEST_F(FilesTest, ASecondNameMadeBeforeTheOpenIsNotWrittenThrough) {
  harness::WriteFile(dir / "FILE1.EXE", "the old installation");
  bool made = false;
  harness::BeforeOpenAt linking([&](const char* name) {
    if (made || std::string_view(name) != "FILE1.EXE") return;
    made = true;
    fs::create_hard_link(dir / "FILE1.EXE", dir / "KEPT");
  });
  File f;
  OpenToReplace(f, "C:\\FILE1.EXE"_cp, 1);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_TRUE(made);
  TruncateFile(f);
  EXPECT_EQ(WriteRecords(f, "archive", 7), 7u);
  CloseFile(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(harness::ReadFile(dir / "FILE1.EXE"), "archive");
  EXPECT_EQ(harness::ReadFile(dir / "KEPT"), "the old installation");
}

// A file opened when the host has no memory left for its buffer (here: the spare buffers of
// closed files in use, and the address space limited to what the child uses already) fails
// as DOS's insufficient memory, 8, instead of ending the program; nothing stays open.
TEST_F(FilesTest, AnOpenWithoutMemoryForItsBufferIsInsufficientMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
#endif
  harness::WriteFile(dir / "SRC", "source");
  int status = harness::InChild(
      [] { return true; },
      [] {
        File spares[4];
        for (File& f : spares) OpenFile(f, "C:\\SRC"_cp, 1);
        if (IOResult() != 0) return 1;

        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        statm >> pages;
        rlim_t now = static_cast<rlim_t>(pages) * 4096 + (64 << 10);
        rlimit limit{now, now};
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
        // Whatever ran before in this process left free in the heap is taken too, so that no
        // buffer can come from it.
        void* held = nullptr;
        while (void* p = std::malloc(64 << 10)) {
          *static_cast<void**>(p) = held;
          held = p;
        }
        File f, g;
        OpenFile(f, "C:\\SRC"_cp, 1);
        std::uint16_t reading = IOResult();
        CreateFile(g, "C:\\DST"_cp, 1);
        std::uint16_t writing = IOResult();
        if (f.descriptor >= 0 || g.descriptor >= 0) return 3;
        return reading == kInsufficientMemory && writing == kInsufficientMemory ? 0 : 4;
      });
  EXPECT_EQ(status, 0);
}

// An existing FIFO, device or directory where a file is to be made: access denied, nothing
// opened (a FIFO would block the writes, a device swallow them), nothing changed.
TEST_F(FilesTest, CreatingOverAFileThatIsNotRegularFails) {
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0666), 0);
  MakeZeroDevice(dir / "ZERO");
  fs::create_directory(dir / "SUBDIR");
  harness::FifoUnblocker unblocker({dir / "FIFO", dir / "ZERO"});
  for (const char* name : {"C:\\FIFO", "C:\\ZERO", "C:\\SUBDIR"}) {
    File f;
    CreateFile(f, String(std::string_view(name)), 1);
    EXPECT_EQ(IOResult(), kAccessDenied) << name;
    EXPECT_TRUE(NotOpen(f)) << name;
    OpenToReplace(f, String(std::string_view(name)), 1);
    EXPECT_EQ(IOResult(), kAccessDenied) << name;
  }
  EXPECT_TRUE(fs::is_fifo(dir / "FIFO"));
  EXPECT_TRUE(fs::is_character_file(dir / "ZERO") || fs::is_fifo(dir / "ZERO"));
}

// Opening to replace leaves the file as it is until it is cut, so that the caller can find
// out first that it is the very file it reads.
TEST_F(FilesTest, ReplacingLooksBeforeItTruncates) {
  harness::WriteFile(dir / "BESTELL.DOC", "order form");
  harness::WriteFile(dir / "OTHER.DOC", "order form");
  File source, dest, other;
  FileMode = 0;
  OpenFile(source, "C:\\BESTELL.DOC"_cp, 1);
  FileMode = 2;
  OpenToReplace(dest, "C:\\bestell.doc"_cp, 1);
  OpenToReplace(other, "C:\\OTHER.DOC"_cp, 1);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_TRUE(SameFile(source, dest));
  EXPECT_FALSE(SameFile(source, other));
  EXPECT_EQ(FileSize(dest), 10);
  CloseFile(dest);
  EXPECT_EQ(harness::ReadFile(dir / "BESTELL.DOC"), "order form");
  TruncateFile(other);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(FileSize(other), 0);
  EXPECT_EQ(WriteRecords(other, "new", 3), 3u);
  CloseFile(other);
  EXPECT_EQ(harness::ReadFile(dir / "OTHER.DOC"), "new");
  EXPECT_FALSE(SameFile(source, other)) << "a closed file is nobody's twin";
}

// Syncing writes out what is still buffered first; a disk that refuses it is a write error.
TEST_F(FilesTest, SyncWritesPendingDataAndReportsARefusal) {
  File f;
  CreateFile(f, "C:\\SYNCED"_cp, 1);
  WriteRecords(f, "pending", 7);
  SyncFile(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(harness::ReadFile(dir / "SYNCED"), "pending");
  CloseFile(f);

  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  CreateFile(f, "C:\\LIMITED"_cp, 1);
  EXPECT_EQ(WriteRecords(f, std::string(4096, 'x').data(), 4096), 4096u);
  rlimit small{1024, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  SyncFile(f);
  std::uint16_t status = IOResult();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(status, kWriteError);
  CloseFile(f);
  IOResult();
}

// While a large file is written, the disk's writeback keeps up with it: only the last few
// MiB wait in the page cache, not the whole file until its sync.
// On the disk: a tmpfs has no writeback.
TEST_F(FilesTest, WritingLargeFilesKeepsFewPagesWaitingForTheDisk) {
  harness::TempDir disk(harness::Place::kDisk);
  harness::MapDrives("C=" + disk.path.string(), "", (dir / "installer").string(),
                     dir.path.string());
  File f;
  CreateFile(f, "C:\\LARGE"_cp, 1);
  std::string block(2048, 'w');
  for (int i = 0; i < (64 << 20) / 2048; ++i) ASSERT_EQ(WriteRecords(f, block.data(), 2048), 2048u);
  long long dirty = harness::DirtyPages(disk / "LARGE");
  if (dirty < 0) GTEST_SKIP() << "the host does not tell a file's dirty pages";
  const long long page = ::sysconf(_SC_PAGESIZE);
  EXPECT_LE(dirty * page, 12ll << 20) << dirty << " pages of 64 MiB wait for the disk";
  SyncFile(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(harness::DirtyPages(disk / "LARGE"), 0);
  CloseFile(f);
}

}  // namespace
