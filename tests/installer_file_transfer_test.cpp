#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "devices/drives.h"
#include "devices/files.h"
#include "devices/io_status.h"
#include "devices/keyboard.h"
#include "installer/dialog.h"
#include "installer/main_sequence.h"
#include "installer/progress.h"
#include "installer/steps.h"
#include "tests/harness/faults.h"
#include "tests/installer_scenario.h"
#include "textui/windows.h"

namespace {

using namespace installer;
using harness::Row;
using scenario::At9;
using scenario::Bar;
using scenario::DialogRow;
using scenario::RowImage;
namespace fs = std::filesystem;

// The error report of FatalError on the plain screen (rows from the top), and status 0.
void ExpectReportIn(int status, const std::vector<std::string>& rows, const std::string& message) {
  EXPECT_EQ(status, 0);
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[0], harness::Pad("Folgender Fehler ist aufgetreten:"));
  EXPECT_EQ(rows[1], harness::Pad(""));
  EXPECT_EQ(rows[2], harness::Pad(message));
  EXPECT_EQ(rows[3], harness::Pad(""));
  EXPECT_EQ(rows[4], harness::Pad("Die Installation wurde nicht ordnungsgemäß beendet. Das "
                                  "Programm ist nicht"));
  EXPECT_EQ(rows[5], harness::Pad("installiert."));
  EXPECT_EQ(rows[6], harness::Pad(""));
}

// The same on the console's screen.
void ExpectReport(int status, const std::string& message) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 7; ++row) rows.push_back(Row(row));
  ExpectReportIn(status, rows, message);
}

// The state CopyInstallFiles finds: started from A:\, the target C:\T3 entered, the window
// colours selected.
class FileTransferTest : public ::testing::Test {
 protected:
  scenario::Medium medium;
  fs::path t3;
  void SetUp() override {
    harness::StartUI();
    medium.Map("C", "C=10000000");
    t3 = medium.Drive('C') / "T3";
    fs::create_directory(t3);
    SourceDir = "A:\\"_cp;
    devices::ChangeDir("C:\\T3"_cp);
    ASSERT_EQ(devices::IOResult(), 0);
    textui::UseWindowColours();
  }
  void OpenProgressWindow() { OpenDialogFrame(); }
};

// Every fill from one cell to the full bar, in order.
std::vector<int> OneToFull() {
  std::vector<int> fills(61);
  std::iota(fills.begin(), fills.end(), 1);
  return fills;
}

// The bar counts each block before it is read, so it runs one block ahead; it is written only
// when a cell changes. An empty source shows a full bar for its one read.
TEST_F(FileTransferTest, FileBarRunsOneBlockAheadAndTheCopyIsExact) {
  struct Case {
    std::size_t size;
    std::vector<int> fills;
  } cases[] = {
      {0, {61}},
      {1, {61}},
      {2047, {61}},
      {2048, {61}},
      {2049, {61}},
      {4096, {31, 61}},
      {5000, {25, 50, 61}},
      {3 * 61 * 2048, OneToFull()},  // a kernel-copied run: each fill once
      {61 * 2048, OneToFull()},      // the first block fills a cell at once
  };
  for (const Case& c : cases) {
    harness::WriteFile(medium.a / "SRC.BIN", scenario::Content(7, c.size));
    OpenProgressWindow();
    scenario::BarRecorder recorder;
    harness::Run([] { CopyFile("SRC.BIN"_cp, "dst.bin"_cp, "TAVOREN Disk 1"_cp); });
    EXPECT_EQ(recorder.fileFills, c.fills) << c.size << " bytes";
    EXPECT_TRUE(harness::ReadFile(t3 / "dst.bin") == scenario::Content(7, c.size))
        << c.size << " bytes";
    EXPECT_EQ(fs::file_size(t3 / "dst.bin"), c.size);
    // Done: the file line and bar are blank again, and existing files open read-write.
    EXPECT_EQ(Row(16), DialogRow(""));
    EXPECT_EQ(Row(17), DialogRow(""));
    EXPECT_EQ(devices::FileMode, 2);
    textui::CloseWindow(DialogWindowId);
  }
}

TEST_F(FileTransferTest, ReplacesAnExistingDestination) {
  harness::WriteFile(t3 / "FILE1.EXE", std::string(10000, 'x'));
  harness::WriteFile(medium.a / "TAVOREN3.001", "short");
  OpenProgressWindow();
  harness::Run([] { CopyFile("TAVOREN3.001"_cp, "FILE1.EXE"_cp, "TAVOREN Disk 2"_cp); });
  EXPECT_EQ(harness::ReadFile(t3 / "FILE1.EXE"), "short");
}

// A source cut short while it is copied (here to 1 MiB of 3 MiB, after the first blocks):
// the end comes before the size found at opening, which is a read error, not a copy.
TEST_F(FileTransferTest, ASourceThatShrinksWhileCopiedIsAReadError) {
  harness::WriteFile(medium.a / "SRC.BIN", scenario::Content(5, 3 << 20));
  OpenProgressWindow();
  scenario::BarRecorder recorder;
  recorder.onFileFill = [&] {
    if (recorder.fileFills.size() == 3) fs::resize_file(medium.a / "SRC.BIN", 1 << 20);
  };
  auto r = harness::Run([] { CopyFile("SRC.BIN"_cp, "dst.bin"_cp, "TAVOREN Disk 1"_cp); });
  EXPECT_TRUE(r.ended);
  ExpectReport(r.status, "Fehler beim Lesen der Datei A:\\SRC.BIN");
}

TEST_F(FileTransferTest, CopiesEveryRowAndFillsTheOverallBarAfterEachArchive) {
  medium.WriteSources({70000, 4096, 0, 2049, 3000});
  harness::Row(12);
  std::vector<std::string> before;
  for (int row = 12; row <= 24; ++row) before.push_back(Row(row));
  scenario::BarRecorder recorder;
  harness::Run([] { CopyInstallFiles(); });
  EXPECT_EQ(recorder.overallFills, (std::vector<int>{15, 31, 46, 61}));
  medium.ExpectCopied(t3);
  // The progress window is closed again.
  for (int row = 12; row <= 24; ++row) EXPECT_EQ(Row(row), before[row - 12]) << row;
  EXPECT_EQ(textui::WindowStack, nullptr);
}

// A directory of its own in 'parent', removed with everything in it.
struct DirectoryIn {
  fs::path path;
  explicit DirectoryIn(const fs::path& parent) {
    std::string name = (parent / "tavoren-test-XXXXXX").string();
    if (mkdtemp(name.data())) path = name;
  }
  ~DirectoryIn() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

std::uintmax_t FreeBytes(const fs::path& dir) {
  std::error_code ec;
  auto space = fs::space(dir, ec);
  return ec ? 0 : space.available;
}

std::uintmax_t MemoryAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key, unit;
  std::uintmax_t kib = 0;
  while (meminfo >> key >> kib) {
    if (key == "MemAvailable:") return kib << 10;
    std::getline(meminfo, unit);
  }
  return 0;
}

bool IsTmpfs(const fs::path& dir) {
  struct statfs s {};
  return statfs(dir.c_str(), &s) == 0 && s.f_type == 0x01021994;  // TMPFS_MAGIC
}

// Where a copy of 'bytes' can go: a tmpfs with that much room and memory to spare, where it
// costs the disk nothing (the temporary directory where it is one, else /dev/shm); else,
// where the build allows it (LARGE_COPY_ON_DISK), the temporary directory's disk. Nothing
// when neither has room; 'found' then says what there was.
std::optional<fs::path> RoomForCopy(std::uintmax_t bytes, std::string& found) {
  const std::uintmax_t memory = MemoryAvailable();
  for (fs::path dir : {fs::temp_directory_path(), fs::path("/dev/shm")}) {
    if (!IsTmpfs(dir)) continue;
    std::uintmax_t free = FreeBytes(dir);
    if (free >= bytes + (64u << 20) && memory >= bytes + (1u << 30)) return dir;
    found += dir.string() + ": a tmpfs with " + std::to_string(free) + " bytes free and " +
             std::to_string(memory) + " bytes of memory available; ";
  }
  fs::path disk = fs::temp_directory_path();
  std::uintmax_t free = FreeBytes(disk);
#if LARGE_COPY_ON_DISK
  if (free >= bytes + (256u << 20)) return disk;
#endif
  found += disk.string() + ": " + std::to_string(free) + " bytes free" +
           (LARGE_COPY_ON_DISK ? "" : " (this build does not copy this much to a disk)");
  return std::nullopt;
}

// A source above 2 GiB (a sparse file): sizes and the counter are 64-bit, so the bar grows
// steadily to full, through every fill from the first cell to the last, and the copy has the
// whole size. Between changes of the bar the console is reached only once per run the kernel
// copies (the shortest is 512 KiB), not once per block. Source and copy go on a tmpfs where
// there is one with room, so that no disk takes the 2 GiB.
TEST_F(FileTransferTest, SourcesAbove2GiBKeepTheBarRight) {
  const std::int64_t size = (std::int64_t{1} << 31) + 5000;
  std::string found;
  auto room = RoomForCopy(static_cast<std::uintmax_t>(size), found);
  if (!room) GTEST_SKIP() << "no room for a copy of " << size << " bytes: " << found;
  DirectoryIn dir(*room);
  ASSERT_FALSE(dir.path.empty()) << "cannot make a directory in " << *room;
  fs::create_directories(dir.path / "A");
  fs::create_directories(dir.path / "C" / "T3");
  harness::WriteFile(dir.path / "A" / "INSTALL.EXE", "program");
  harness::WriteFile(dir.path / "A" / "BIG.BIN", "");
  fs::resize_file(dir.path / "A" / "BIG.BIN", static_cast<std::uintmax_t>(size));
  harness::MapDrives("A=" + (dir.path / "A").string() + ";C=" + (dir.path / "C").string(),
                     "C=10000000", (dir.path / "A" / "INSTALL.EXE").string(),
                     (dir.path / "A").string());
  devices::ChangeDir("C:\\T3"_cp);
  ASSERT_EQ(devices::IOResult(), 0);

  OpenProgressWindow();
  scenario::BarRecorder recorder;
  harness::Run([] { CopyFile("BIG.BIN"_cp, "BIG.OUT"_cp, "TAVOREN Disk 1"_cp); });
  EXPECT_EQ(recorder.fileFills, OneToFull());
  EXPECT_LE(recorder.writes, 61 + size / (512 << 10) + 8);
  EXPECT_EQ(fs::file_size(dir.path / "C" / "T3" / "BIG.OUT"), static_cast<std::uintmax_t>(size));
}

// Presses Ctrl-C after a number of console writes, or at the first write after which the
// condition holds.
struct BreakAfterWrites : harness::Relay {
  int left;
  std::function<bool()> when;
  explicit BreakAfterWrites(int writes) : left(writes) {}
  explicit BreakAfterWrites(std::function<bool()> condition)
      : left(-1), when(std::move(condition)) {}
  void Drawn() override {
    inner.Drawn();
    if (when ? when() : --left == 0) {
      when = nullptr;
      left = -1;
      devices::DeliverBreak();
    }
  }
};

// Ctrl-C during a long copy ends it at the end of the run the kernel copies meanwhile, with
// status 255; what was copied so far is a piece of the source, a few runs long, not the whole
// file. Pressed here at the third console write: the first run's and the first fill's.
TEST_F(FileTransferTest, CtrlBreakDuringALongCopyEndsItAtOnce) {
  const std::size_t size = 64u << 20;
  const std::string content = scenario::Content(9, size);
  harness::WriteFile(medium.a / "BIG.BIN", content);
  OpenProgressWindow();
  BreakAfterWrites breaker(3);
  auto r = harness::Run([] { CopyFile("BIG.BIN"_cp, "big.out"_cp, "TAVOREN Disk 1"_cp); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
  std::string copied = harness::ReadFile(t3 / "big.out");
  EXPECT_GE(copied.size(), 512u << 10);
  EXPECT_LE(copied.size(), 8u << 20);
  EXPECT_TRUE(copied == content.substr(0, copied.size()));
}

// Ctrl-C noticed as the file line is drawn, in the middle of the progress window: the caret
// and the shell's prompt go below the screen, the window's rows stay as they were shown.
TEST_F(FileTransferTest, CtrlBreakWhileTheFileLineIsDrawnReportsBelowTheScreen) {
  harness::WriteFile(medium.a / "SRC.BIN", scenario::Content(3, 5000));
  OpenProgressWindow();
  ShowOverallFrame();
  BreakAfterWrites breaker([] { return harness::Text(9, 16, 6) == "Datei:"; });
  auto r = harness::Run([] { CopyFile("SRC.BIN"_cp, "dst.bin"_cp, "TAVOREN Disk 1"_cp); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
  // Two rows up: the line end before the caret and the one after it.
  EXPECT_EQ(harness::Text(9, 14, 20), "Datei: DST.BIN ...  ");
  EXPECT_EQ(harness::Text(9, 15, 3), "   ") << "the empty bar was not drawn";
  EXPECT_EQ(harness::Text(9, 17, 25), "Installationsfortschritt:");
  EXPECT_EQ(Row(24), harness::Pad("^C"));
  EXPECT_EQ(devices::WhereX(), 1);
  EXPECT_EQ(devices::WhereY(), 25);
}

// The whole installation from A: to C:, started with Install at the confirmation.
class CopyScenarioTest : public ::testing::Test {
 protected:
  scenario::Medium medium;
  fs::path t3;
  void SetUp() override {
    harness::Boot();
    medium.Map("C", "C=7000000");
    medium.WriteSources({9000, 5000, 4096, 3000, 1753});
    t3 = medium.Drive('C') / "T3";
  }
  // A child's start: a fresh machine, C: with the free bytes given, and <I> to install.
  void StartInstalling(const char* free) {
    harness::Boot();
    medium.Map("C", free);
    harness::Key('i');
  }
};

// The diskette prompt over the progress window: the message box at columns 8 to 71, rows 10
// to 16, with Okay at column 61, row 12; the overall bar below it as far as it has come.
void ExpectDiskettePrompt(const std::string& disk, int overall) {
  const std::string line1 = "Bitte die Diskette \"" + disk + "\" in Laufwerk";
  const std::string line3 = "A: einlegen und die Eingabetaste drücken.";
  auto box = [](int row) {
    RowImage r = scenario::DialogImage().Attr(72, 73, 0x08);
    if (row == 12) r.Put(7, "╔", 0x30).Attr(72, 73, 0x08);
    r.Put(8, "║" + std::string(62, ' ') + "║", 0x1F);
    return r;
  };
  RowImage r12 = box(12).Put(10, line1).Put(61, "        ", 0x70);
  RowImage r13 = box(13).Put(61, "  Okay  ", 0x70).Attr(62, 67, 0x20).Attr(63, 63, 0x24);
  RowImage r14 = box(14).Put(10, line3).Put(61, "        ", 0x70);
  r13.Attr(69, 70, 0x08);
  r14.Attr(69, 70, 0x08);
  scenario::ExpectRow(12, r12);
  scenario::ExpectRow(13, r13);
  scenario::ExpectRow(14, r14);
  scenario::ExpectRow(15, box(15).Attr(63, 70, 0x08));
  scenario::ExpectRow(17, scenario::DialogImage().Attr(10, 73, 0x08));
  scenario::ExpectRow(19, scenario::DialogImage().Put(9, "Installationsfortschritt:"));
  scenario::ExpectRow(20, scenario::DialogImage().Put(9, Bar(overall)));
  scenario::ExpectStatus("Drücken Sie <ENTER> oder <O> oder klicken Sie \"Okay\" mit der Maus an.");
}

// The prompt comes back until the source opens; then the copy goes on without another one,
// drawn in the message colours from then on.
TEST_F(CopyScenarioTest, MissingFirstSourceIsAskedForUntilItIsThere) {
  fs::remove(medium.a / "TAVOREN3.001");
  scenario::BarRecorder recorder;
  harness::Key('i');
  harness::Do([] { ExpectDiskettePrompt("TAVOREN Disk 2", 0); });
  harness::Key(harness::kEnter);
  harness::Do([] { ExpectDiskettePrompt("TAVOREN Disk 2", 0); });
  harness::Do(
      [this] { harness::WriteFile(medium.a / "TAVOREN3.001", scenario::Content(1, 9000)); });
  harness::Key(harness::kEnter);
  harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  medium.ExpectCopied(t3);
  for (std::uint8_t attr : recorder.fileFillAttrs) EXPECT_EQ(attr, 0x1F);
  EXPECT_EQ(recorder.overallFillAttrs, (std::vector<std::uint8_t>{0x1F, 0x1F, 0x1F, 0x1F}));
}

// The medium and C: on the disk, not in memory: a tmpfs has no pages waiting for writeback.
class CopyToTheDiskTest : public ::testing::Test {
 protected:
  scenario::Medium medium{harness::Place::kDisk};
  fs::path t3 = medium.Drive('C') / "T3";
  void SetUp() override {
    harness::Boot();
    medium.Map("C", "C=7000000");
  }
};

// When the completion screen shows, every installed file is on the disk, not only in the
// page cache.
TEST_F(CopyToTheDiskTest, InstalledFilesAreOnTheDiskAtTheCompletionScreen) {
  medium.WriteSources({3 << 20, 70000, 4096, 0, 1753});
  harness::Key('i');
  harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
  harness::Do([this] {
    for (const char* dest : scenario::kDests) {
      long long dirty = harness::DirtyPages(t3 / dest);
      if (dirty < 0) return;  // the host cannot tell
      EXPECT_EQ(dirty, 0) << dest;
    }
  });
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  medium.ExpectCopied(t3);
}

// Rows 3 and 4 come from the same diskette: once it is in, both are copied without a prompt.
TEST_F(CopyScenarioTest, TwoRowsFromTheSameDisketteNeedOnePrompt) {
  fs::remove(medium.a / "TAVOREN3.003");
  fs::remove(medium.a / "TAVOREN3.004");
  scenario::BarRecorder recorder;
  harness::Key('i');
  harness::Do([this, &recorder] {
    ExpectDiskettePrompt("TAVOREN Disk 1", 31);
    EXPECT_EQ(recorder.overallFillAttrs, (std::vector<std::uint8_t>{0x30, 0x30}));
    harness::WriteFile(medium.a / "TAVOREN3.003", scenario::Content(3, 4096));
    harness::WriteFile(medium.a / "TAVOREN3.004", scenario::Content(4, 3000));
  });
  harness::Key(harness::kEnter);
  harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  medium.ExpectCopied(t3);
  // Files 1 and 2 in the window colours (5 and 3 fills), the rest in the message colours.
  ASSERT_GE(recorder.fileFillAttrs.size(), 8u);
  int rest = static_cast<int>(recorder.fileFillAttrs.size()) - 8;
  EXPECT_EQ(recorder.fileFillAttrs, harness::AttrRun({{8, 0x30}, {rest, 0x1F}}));
  EXPECT_EQ(recorder.overallFillAttrs, (std::vector<std::uint8_t>{0x30, 0x30, 0x1F, 0x1F}));
}

// A source that opens but cannot be read: a directory of that name.
TEST_F(CopyScenarioTest, AnUnreadableSourceIsAReadError) {
  fs::remove(medium.a / "TAVOREN3.002");
  fs::create_directory(medium.a / "TAVOREN3.002");
  harness::Key('i');
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  ExpectReport(r.status, "Fehler beim Lesen der Datei A:\\TAVOREN3.002");
  EXPECT_EQ(harness::ReadFile(t3 / "FILE1.EXE"), harness::ReadFile(medium.a / "TAVOREN3.001"));
  EXPECT_TRUE(fs::exists(t3 / "FILE2.EXE"));  // created, and left behind as it is
  EXPECT_FALSE(fs::exists(t3 / "FILE3.EXE"));
}

// The target directory exists (so the warning is answered with I) and holds a directory
// named like the third destination.
TEST_F(CopyScenarioTest, ADestinationThatCannotBeCreatedIsAWriteError) {
  fs::create_directories(t3 / "FILE3.EXE");
  harness::Key('i');
  harness::Key('i');
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  ExpectReport(r.status, "Fehler beim Schreiben der Datei FILE3.EXE");
  EXPECT_EQ(harness::ReadFile(t3 / "FILE2.EXE"), harness::ReadFile(medium.a / "TAVOREN3.002"));
}

// The diskettes copied into C:\T3 and the installer run from there: A: is C:\T3, so the
// source BESTELL.DOC is the destination BESTELL.DOC. It is left as it is and counts as
// copied; the archives are copied beside their sources.
TEST(CopyIntoTheMediumTest, ASourceThatIsItsOwnDestinationIsLeftAsItIs) {
  harness::Boot();
  harness::TempDir root;
  fs::path t3 = root / "T3";
  fs::create_directory(t3);
  harness::WriteFile(t3 / "INSTALL.EXE", "program");
  for (unsigned i = 0; i < 5; ++i)
    harness::WriteFile(t3 / scenario::kSources[i], scenario::Content(i + 1, 3000 + 1000 * i));
  harness::MapDrives("C=" + root.path.string(), "C=7000000", (t3 / "INSTALL.EXE").string(),
                     t3.string());
  scenario::BarRecorder recorder;
  std::vector<int> lastFileFills;  // drawn after the fourth archive
  recorder.onFileFill = [&] {
    if (recorder.overallFills.size() == 4) lastFileFills.push_back(recorder.fileFills.back());
  };
  harness::Key('i');
  harness::Expect("ACHTUNG! Ein Verzeichnis \\T3 existiert bereits auf");
  harness::Key('i');
  harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(harness::ReadFile(t3 / "BESTELL.DOC") == scenario::Content(5, 7000));
  EXPECT_EQ(lastFileFills, std::vector<int>{61}) << "BESTELL.DOC: the full bar, once";
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(harness::ReadFile(t3 / scenario::kDests[i]) ==
                harness::ReadFile(t3 / scenario::kSources[i]))
        << scenario::kDests[i];
  EXPECT_EQ(recorder.overallFills, (std::vector<int>{15, 31, 46, 61}));
}

// A FIFO (no writer ever comes) as the first source: it opens at once and cannot be read,
// so the copy ends with the read error instead of waiting for ever.
TEST_F(CopyScenarioTest, AFifoAsSourceIsAReadErrorAtOnce) {
  fs::remove(medium.a / "TAVOREN3.001");
  ASSERT_EQ(::mkfifo((medium.a / "TAVOREN3.001").c_str(), 0666), 0);
  harness::FifoUnblocker unblocker({medium.a / "TAVOREN3.001"});
  harness::Key('i');
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  ExpectReport(r.status, "Fehler beim Lesen der Datei A:\\TAVOREN3.001");
  EXPECT_TRUE(fs::is_fifo(medium.a / "TAVOREN3.001"));
}

// Links the user made are followed: C:\T3 itself a link to a directory on another disk, and
// a source on the medium a link to a file elsewhere. A link at a destination's own name is
// replaced by the copy, and the file it pointed to is left alone.
TEST_F(CopyScenarioTest, LinksToDirectoriesAndOnTheMediumAreFollowedALinkAtTheNameReplaced) {
  harness::TempDir elsewhere;
  fs::create_directory(elsewhere / "t3");
  fs::create_directory_symlink(elsewhere / "t3", t3);
  harness::WriteFile(elsewhere / "mine.txt", "the user's own file");
  fs::create_symlink(elsewhere / "mine.txt", elsewhere / "t3" / "FILE4.EXE");
  fs::rename(medium.a / "TAVOREN3.003", elsewhere / "archive3");
  fs::create_symlink(elsewhere / "archive3", medium.a / "TAVOREN3.003");
  harness::Key('i');
  harness::Expect("ACHTUNG! Ein Verzeichnis \\T3 existiert bereits auf");
  harness::Key('i');
  harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  medium.ExpectCopied(elsewhere / "t3");
  EXPECT_TRUE(fs::is_symlink(t3));
  EXPECT_FALSE(fs::is_symlink(elsewhere / "t3" / "FILE4.EXE"));
  EXPECT_EQ(harness::ReadFile(elsewhere / "mine.txt"), "the user's own file");
}

// A FIFO or a device where a destination is to be written, in an existing T3: the write
// error for that file; it is neither opened nor changed (a FIFO would take the data or block,
// a device swallow it and the installation be called complete).
TEST_F(CopyScenarioTest, ADestinationThatIsNotARegularFileIsAWriteError) {
  struct Case {
    const char* dest;
    bool fifo;
  } cases[] = {{"FILE1.EXE", true}, {"FILE2.EXE", false}};
  for (const Case& c : cases) {
    fs::remove_all(t3);
    fs::create_directory(t3);
    fs::path node = t3 / c.dest;
    if (c.fifo)
      ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);
    else if (!harness::MakeDevice(node, 1, 3))  // like /dev/null
      continue;                                 // the host allows no device nodes
    harness::FifoUnblocker unblocker({node});
    harness::Boot();
    medium.Map("C", "C=7000000");
    harness::Key('i');
    harness::Key('i');
    auto r = harness::Run([] { installer::InstallerMain(); });
    EXPECT_TRUE(r.ended) << c.dest;
    ExpectReport(r.status, std::string("Fehler beim Schreiben der Datei ") + c.dest);
    EXPECT_TRUE(c.fifo ? fs::is_fifo(node) : fs::is_character_file(node)) << c.dest;
  }
}

// How a run in a child process ended, and its screen.
struct ChildRun {
  bool finished = false;
  int status = -1;
  std::vector<std::string> rows;  // rows 1 to 25
};

// Runs the installer in a child process that injects its faults with 'fault' (false: the host
// refused them, and the run counts as not finished), sets itself up with 'setup' and reports
// back through a pipe; it is killed after a minute.
ChildRun RunInChild(const std::function<bool()>& fault, const std::function<void()>& setup) {
  ChildRun result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (!fault()) _exit(90);
    setup();
    auto r = harness::RunUntilStuck([] { installer::InstallerMain(); });
    std::string out = std::to_string(r.ended ? r.status : -1) + "\n";
    for (int row = 1; row <= 25; ++row) out += harness::Row(row) + "\n";
    for (std::size_t done = 0; done < out.size();) {
      ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    char buf[4096];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  std::size_t pos = got.find('\n');
  if (pos == std::string::npos) return result;
  result.finished = WIFEXITED(wstatus);
  result.status = std::stoi(got.substr(0, pos));
  for (std::size_t start = pos + 1; start < got.size();) {
    std::size_t end = got.find('\n', start);
    if (end == std::string::npos) break;
    result.rows.push_back(got.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

// A child whose files may not grow beyond 'limit' bytes (as ulimit -f sets it; the run time
// ignores SIGXFSZ, so the write fails instead).
ChildRun RunWithFileSizeLimit(rlim_t limit, const std::function<void()>& setup) {
  return RunInChild(
      [limit] {
        rlimit rl{limit, limit};
        return setrlimit(RLIMIT_FSIZE, &rl) == 0;
      },
      setup);
}

// The disk fills up during the third archive: the write error is reported and the run ends
// with status 0, instead of going on and calling the installation complete. The files
// copied before are intact.
TEST_F(CopyScenarioTest, ADiskThatFillsUpIsAWriteError) {
  medium.WriteSources({300000, 200000, 3000000, 5000, 1753});
  ChildRun run = RunWithFileSizeLimit(1 << 20, [this] { StartInstalling("C=7000000"); });
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.rows.size(), 25u);
  ExpectReportIn(run.status, run.rows, "Fehler beim Schreiben der Datei FILE3.EXE");
  EXPECT_EQ(harness::ReadFile(t3 / "FILE1.EXE"), harness::ReadFile(medium.a / "TAVOREN3.001"));
  EXPECT_EQ(harness::ReadFile(t3 / "FILE2.EXE"), harness::ReadFile(medium.a / "TAVOREN3.002"));
  EXPECT_LE(fs::file_size(t3 / "FILE3.EXE"), 1u << 20);
  EXPECT_FALSE(fs::exists(t3 / "FILE4.EXE"));
}

// The disk fails to store part of the first archive after it was written, and the host tells
// so once, to the wait for the step before: the write error is reported, status 0, never the
// completion screen.
TEST_F(CopyScenarioTest, AFailedWritebackIsAWriteError) {
  medium.WriteSources({(13 << 20) + 3, 5000, 4096, 3000, 1753});
  constexpr unsigned kWait =
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  ChildRun run =
      RunInChild([] { return harness::FailSyscall(SYS_sync_file_range, ENOSPC, 3, kWait); },
                 [this] { StartInstalling("C=70000000"); });
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.rows.size(), 25u);
  ExpectReportIn(run.status, run.rows, "Fehler beim Schreiben der Datei FILE1.EXE");
  EXPECT_FALSE(fs::exists(t3 / "FILE2.EXE"));
}

// The disk fails to store the first file's entry in \T3 (which exists already, so its own
// entry is not synced now): the write error for that file, status 0.
TEST_F(CopyScenarioTest, AFileWhoseEntryTheDiskFailsToStoreIsAWriteError) {
  fs::create_directory(t3);
  harness::FailingDirectorySync failing(EIO);
  harness::Key('i');
  harness::Key('i');
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  ExpectReport(r.status, "Fehler beim Schreiben der Datei FILE1.EXE");
  EXPECT_FALSE(fs::exists(t3 / "FILE2.EXE"));
}

// Another process holds \T3 (another installer copying into it): the existing-directory
// warning answered with I, then the write error of the first file, and nothing copied.
TEST_F(CopyScenarioTest, ATargetDirectoryAnotherProcessHoldsIsAWriteError) {
  fs::create_directory(t3);
  int held = open(t3.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  ChildRun run = RunInChild([] { return true; },
                            [this] {
                              harness::Boot();
                              medium.Map("C", "C=7000000");
                              harness::Key('i');
                              harness::Key('i');
                            });
  close(held);
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.rows.size(), 25u);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.rows[0], harness::Pad("Folgender Fehler ist aufgetreten:"));
  EXPECT_EQ(run.rows[2], harness::Pad("Fehler beim Schreiben der Datei FILE1.EXE"));
  EXPECT_TRUE(fs::is_empty(t3));
}

// A device node on the medium in place of an archive (like /dev/zero, which never ends): it
// is never opened, so the copy ends with the read error. The child's file-size limit would
// stop a copy that read it.
TEST_F(CopyScenarioTest, ADeviceAsSourceIsAReadError) {
  fs::remove(medium.a / "TAVOREN3.002");
  if (!harness::MakeDevice(medium.a / "TAVOREN3.002", 1, 5)) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root may make a device node";
    GTEST_SKIP() << "the host allows no device nodes";
  }
  ChildRun run = RunWithFileSizeLimit(1 << 20, [this] { StartInstalling("C=7000000"); });
  ASSERT_TRUE(run.finished);
  ASSERT_EQ(run.rows.size(), 25u);
  ExpectReportIn(run.status, run.rows, "Fehler beim Lesen der Datei A:\\TAVOREN3.002");
  EXPECT_EQ(fs::file_size(t3 / "FILE2.EXE"), 0u);
}

}  // namespace
