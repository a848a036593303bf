/*
 * Runs the installer's whole main sequence against a scripted console and checks how it ends:
 * screen, exit status and files on the target drive. Each test maps drives, writes five source
 * files, queues keys, clicks and checks in the order the installer will meet them, and then starts
 * it. Checks queued with Do run in mid-run, while the completion window is up; the closing text is
 * checked after the run, on the screen left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devices/console.h"
#include "devices/drives.h"
#include "installer/main_sequence.h"
#include "tests/installer_scenario.h"

namespace {

using harness::Row;
using scenario::RowImage;
using scenario::WithOkay;
namespace fs = std::filesystem;

// Has to run while the window is still open, so callers queue it before the input that presses
// Okay. The two arguments must name the same drive, as "D:\T3" and "D:" do.
void ExpectCompletionWindow(const std::string& targetDir, const std::string& drive) {
  scenario::ExpectRow(13, scenario::DialogImage());
  scenario::ExpectRow(
      14, scenario::DialogImage().Put(9, "Das Programm TAVOREN V3.0 ist nun auf Ihrer"));
  scenario::ExpectRow(15, scenario::DialogImage().Put(
                              9, "Festplatte im Verzeichnis " + targetDir + " installiert."));
  scenario::ExpectRow(16, scenario::DialogImage());
  scenario::ExpectRow(17, scenario::DialogImage().Put(
                              9, "Zum Start geben Sie bitte folgende Befehle ein, die Sie"));
  scenario::ExpectRow(18,
                      scenario::DialogImage().Put(9, "jeweils mit der Eingabetaste bestätigen:"));
  // The button covers part of rows 19 to 22, so each of these images is overlaid with the button's
  // share of its own row.
  scenario::ExpectRow(19, WithOkay(scenario::DialogImage(), 19));
  scenario::ExpectRow(20, WithOkay(scenario::DialogImage().Put(9, drive).Put(29, "<ENTER>"), 20));
  scenario::ExpectRow(21,
                      WithOkay(scenario::DialogImage().Put(9, "CD \\T3").Put(29, "<ENTER>"), 21));
  scenario::ExpectRow(22, WithOkay(scenario::DialogImage().Put(9, "T3").Put(29, "<ENTER>"), 22));
  EXPECT_EQ(Row(25),
            "      Drücken Sie <ENTER> oder <O> oder klicken Sie \"Okay\" mit der Maus "
            "an.     ");
  EXPECT_EQ(harness::Attrs(25), harness::AttrRun({{80, 0x70}}));
}

void ExpectClosingText() {
  EXPECT_EQ(Row(1), harness::Pad("Installation war erfolgreich."));
  EXPECT_EQ(Row(2), harness::Pad(""));
  EXPECT_EQ(Row(3), harness::Pad("Zum Start 'T3' eingeben und die Eingabetaste drücken."));
  EXPECT_EQ(Row(4), harness::Pad(""));
  EXPECT_EQ(Row(5), harness::Pad("Bitte warten Sie noch einige Sekunden, die Dateien werden nun "
                                 "entpackt..."));
  // Row 25 is included: the status line must be gone as well as the window.
  for (int row = 6; row <= 25; ++row) EXPECT_EQ(Row(row), harness::Pad("")) << row;
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(harness::Attrs(row), harness::AttrRun({{80, 0x0F}})) << row;
  EXPECT_EQ(devices::WhereX(), 1);
  // Five lines were written from row 1, each with its line end, which leaves the cursor at the
  // start of row 6.
  EXPECT_EQ(devices::WhereY(), 6);
}

// The whole installation from one drive, every file opening at once: confirmation, copy,
// completion window, Okay, the closing text and status 1, in the target directory.
TEST(InstallationTest, CompleteRunEndsWithStatus1AndExactCopies) {
  scenario::Medium medium;
  harness::Boot();
  medium.Map("C", "C=10000000");
  // The sizes cover the edges of the 2048-byte copy block: many blocks with a remainder, exactly
  // one block, and an empty file.
  medium.WriteSources({300000, 2048, 0, 77777, 1753});
  scenario::BarRecorder recorder;
  // With a single drive there is no drive menu, so the first key already answers the confirmation.
  harness::Key('i');
  harness::Do([] { ExpectCompletionWindow("C:\\T3", "C:"); });
  // Keys other than Okay's do not end the screen.
  harness::Key(harness::kEsc);
  harness::Key('x');
  harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 1);
  ExpectClosingText();
  medium.ExpectCopied(medium.Drive('C') / "T3");
  // The bar has 61 cells and grows by a quarter per archive, whatever its size: 15.25, 30.5, 45.75
  // and 61 round to these fills. The empty third archive counts in full, and the fifth file adds
  // no step.
  EXPECT_EQ(recorder.overallFills, (std::vector<int>{15, 31, 46, 61}));
  EXPECT_EQ(devices::ToUtf8(devices::CurrentDirectory()), "C:\\T3");
}

// Status 1 means installed to whoever started the installer: the library's out-of-memory
// stop ends it with 0, nothing copied.
TEST(InstallationTest, TheLibrarysOutOfMemoryStopEndsTheInstallerWithStatus0) {
  scenario::Medium medium;
  harness::Boot(harness::Machine{.heap = 0});
  medium.Map("C", "C=10000000");
  medium.WriteSources({10, 10, 10, 10, 10});
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(harness::Screen().find("Speicherüberlauf - Programm angehalten"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(medium.Drive('C') / "T3"));
}

TEST(InstallationTest, CompletionNamesTheChosenDrive) {
  scenario::Medium medium;
  harness::Boot();
  // C: is too small to qualify, which leaves D: as the one candidate, taken without a menu.
  medium.Map("CD", "C=100;D=7000000");
  medium.WriteSources({10, 10, 10, 10, 10});
  harness::Key('i');
  harness::Do([] { ExpectCompletionWindow("D:\\T3", "D:"); });
  harness::Key('o');
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  ExpectClosingText();
  medium.ExpectCopied(medium.Drive('D') / "T3");
  EXPECT_FALSE(fs::exists(medium.Drive('C') / "T3"));
}

// The same installation with the mouse alone: a drive, " Installieren ", Okay.
TEST(InstallationTest, CompleteRunWithTheMouse) {
  scenario::Medium medium;
  harness::Boot();
  // Both drives have room, so the drive menu appears and the first click has something to choose.
  medium.Map("CD", "C=10000000;D=10000000");
  medium.WriteSources({5000, 5000, 5000, 5000, 500});
  harness::Click(65, 16);  // " D: " in the drive menu at column 63, row 14
  harness::Click(60, 19);  // " Installieren " in the menu at column 53, row 18
  harness::Expect("Festplatte im Verzeichnis D:\\T3 installiert.");
  harness::Click(64, 20);  // " Okay " at column 61, row 19
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  ExpectClosingText();
  medium.ExpectCopied(medium.Drive('D') / "T3");
}

}  // namespace
