#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/drives.h"
#include "devices/files.h"
#include "devices/io_status.h"
#include "installer/main_sequence.h"
#include "installer/progress.h"
#include "installer/steps.h"
#include "tests/installer_scenario.h"
#include "textui/windows.h"

namespace {

using namespace installer;
using harness::Row;
using scenario::At9;
using scenario::Bar;
using scenario::DialogRow;
namespace fs = std::filesystem;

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
  void OpenProgressWindow() {
    textui::ShadowFlag = true;
    textui::OpenWindow(DialogWindowId, 7, 12, 71, 23, 3);
  }
  void ExpectReport(const harness::RunResult& r, const std::string& message) {
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Row(1), harness::Pad("Folgender Fehler ist aufgetreten:"));
    EXPECT_EQ(Row(2), harness::Pad(""));
    EXPECT_EQ(Row(3), harness::Pad(message));
    EXPECT_EQ(Row(4), harness::Pad(""));
    EXPECT_EQ(Row(5), harness::Pad("Die Installation wurde nicht ordnungsgemäß beendet. Das "
                                   "Programm ist nicht"));
    EXPECT_EQ(Row(6), harness::Pad("installiert."));
    EXPECT_EQ(Row(7), harness::Pad(""));
  }
};

// The bar is drawn before each read and counts the block about to be read, so it runs one
// block ahead and is drawn once more for the read that finds the end. An empty source shows
// a full bar for its one read.
TEST_F(FileTransferTest, FileBarRunsOneBlockAheadAndTheCopyIsExact) {
  struct Case {
    std::size_t size;
    std::vector<int> fills;
  } cases[] = {
      {0, {61}},
      {1, {61, 61}},
      {2047, {61, 61}},
      {2048, {61, 61}},
      {2049, {61, 61, 61}},
      {4096, {31, 61, 61}},
      {5000, {25, 50, 61, 61}},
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

TEST_F(FileTransferTest, ASourceThatOpensButCannotBeReadIsAReadError) {
  medium.WriteSources({100, 100, 100, 100, 100});
  fs::remove(medium.a / "TAVOREN3.002");
  fs::create_directory(medium.a / "TAVOREN3.002");
  auto r = harness::Run([] { CopyInstallFiles(); });
  ExpectReport(r, "Fehler beim Lesen der Datei A:\\TAVOREN3.002");
  EXPECT_EQ(harness::ReadFile(t3 / "FILE1.EXE"), harness::ReadFile(medium.a / "TAVOREN3.001"));
  EXPECT_TRUE(fs::exists(t3 / "FILE2.EXE"));  // created, left behind as it is
  EXPECT_FALSE(fs::exists(t3 / "FILE3.EXE"));
}

TEST_F(FileTransferTest, ADestinationThatCannotBeCreatedIsAWriteError) {
  medium.WriteSources({100, 100, 100, 100, 100});
  fs::create_directory(t3 / "FILE3.EXE");
  auto r = harness::Run([] { CopyInstallFiles(); });
  ExpectReport(r, "Fehler beim Schreiben der Datei FILE3.EXE");
  EXPECT_EQ(harness::ReadFile(t3 / "FILE2.EXE"), harness::ReadFile(medium.a / "TAVOREN3.002"));
}

// A source above 2 GiB (a sparse file, copied to the null device): sizes and the counter
// are 64-bit, so the bar grows steadily to full and is drawn for every block from the first
// filled cell to the end.
TEST_F(FileTransferTest, SourcesAbove2GiBKeepTheBarRight) {
  const std::int64_t size = (std::int64_t{1} << 31) + 5000;
  {
    harness::WriteFile(medium.a / "BIG.BIN", "");
    fs::resize_file(medium.a / "BIG.BIN", static_cast<std::uintmax_t>(size));
  }
  fs::create_symlink("/dev/null", t3 / "BIG.OUT");
  OpenProgressWindow();
  scenario::BarRecorder recorder;
  recorder.fileFills.reserve(1 << 21);
  harness::Run([] { CopyFile("BIG.BIN"_cp, "BIG.OUT"_cp, "TAVOREN Disk 1"_cp); });
  const std::int64_t passes = size / 2048 + 2;  // the full blocks, the short one, the empty read
  std::int64_t firstDrawn = 1;
  while (BarFill(static_cast<double>(firstDrawn * 2048) / static_cast<double>(size)) == 0)
    ++firstDrawn;
  ASSERT_EQ(static_cast<std::int64_t>(recorder.fileFills.size()), passes - firstDrawn + 1);
  EXPECT_EQ(recorder.fileFills.front(), 1);
  EXPECT_EQ(recorder.fileFills.back(), 61);
  EXPECT_EQ(recorder.fileFills[recorder.fileFills.size() - 2], 61);
  for (std::size_t i = 1; i < recorder.fileFills.size(); ++i)
    ASSERT_GE(recorder.fileFills[i], recorder.fileFills[i - 1]) << "pass " << i;
}

}  // namespace
