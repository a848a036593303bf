/*
 * Checks the two ways the installer stops early, its upper-casing of names, and the table of files
 * it installs. FatalError and AbortInstall do not return, so they run inside harness::Run, which
 * reports the end and the status; the screen and the cursor are examined afterwards. Both tests
 * open windows first, so that there is something to clear away.
 */
#include "installer/main_sequence.h"

#include <gtest/gtest.h>

#include "devices/console.h"
#include "devices/mouse.h"
#include "tests/harness/harness.h"
#include "textui/screen.h"
#include "textui/windows.h"

namespace {

using namespace installer;
using harness::AttrRun;
using harness::Attrs;
using harness::Row;

TEST(MainSequenceTest, FatalErrorReportsOnSixRowsAndEndsWithStatus0) {
  harness::StartUI();
  // Two levels of window with a shadow narrow the output area and fill the screen; the checks
  // below show that none of it is left.
  textui::ShadowFlag = true;
  textui::OpenWindow(2, 7, 12, 71, 23, textui::kDoubleFrame);
  auto r = harness::Run([] { FatalError("Fehler beim Lesen der Datei A:\\TAVOREN3.001"_cp); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Row(1), harness::Pad("Folgender Fehler ist aufgetreten:"));
  EXPECT_EQ(Row(2), harness::Pad(""));
  EXPECT_EQ(Row(3), harness::Pad("Fehler beim Lesen der Datei A:\\TAVOREN3.001"));
  EXPECT_EQ(Row(4), harness::Pad(""));
  // The sentence is longer than the 80 columns of a row, so it breaks before its last word.
  EXPECT_EQ(
      Row(5),
      harness::Pad("Die Installation wurde nicht ordnungsgemäß beendet. Das Programm ist nicht"));
  EXPECT_EQ(Row(6), harness::Pad("installiert."));
  for (int row = 7; row <= 25; ++row) EXPECT_EQ(Row(row), harness::Pad("")) << row;
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Attrs(row), AttrRun({{80, 0x0F}})) << row;
  EXPECT_EQ(devices::WhereX(), 1);
  // The cursor waits on the row below the six of the report, where the next output starts.
  EXPECT_EQ(devices::WhereY(), 7);
  // The output area is the full width again, not the inside of the window opened above.
  EXPECT_EQ(devices::Console.windowRight, 80);
  EXPECT_FALSE(devices::MouseVisible);
}

TEST(MainSequenceTest, AbortInstallLeavesAClearedWhiteOnBlackScreen) {
  harness::StartUI();
  textui::OpenWindow(1, 7, 2, 71, 10, textui::kDoubleFrame);
  auto r = harness::Run([] { AbortInstall(); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Row(row), harness::Pad("")) << row;
    EXPECT_EQ(Attrs(row), AttrRun({{80, 0x0F}})) << row;
  }
  EXPECT_EQ(devices::WhereX(), 1);
  EXPECT_EQ(devices::WhereY(), 1);
}

TEST(MainSequenceTest, UpperCaseChangesOnlyAToZ) {
  EXPECT_EQ(devices::ToUtf8(UpperCase("a:\\bestell.doc"_cp)), "A:\\BESTELL.DOC");
  // Letters outside a to z stay as they are: ü and ß are unchanged between capitals.
  EXPECT_EQ(devices::ToUtf8(UpperCase("Grüße"_cp)), "GRüßE");
  EXPECT_TRUE(UpperCase(devices::String()).empty());
  // The characters next to the letter ranges: { follows z, the backquote precedes a, and @
  // precedes A. A limit that is off by one would change one of them.
  EXPECT_EQ(devices::ToUtf8(UpperCase("z{@`A9"_cp)), "Z{@`A9");
}

TEST(MainSequenceTest, FileTableRows) {
  const char* sources[] = {"TAVOREN3.001", "TAVOREN3.002", "TAVOREN3.003", "TAVOREN3.004",
                           "BESTELL.DOC"};
  const char* dests[] = {"FILE1.EXE", "FILE2.EXE", "FILE3.EXE", "FILE4.EXE", "BESTELL.DOC"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(devices::ToUtf8(InstallFiles[i].sourceName), sources[i]);
    EXPECT_EQ(devices::ToUtf8(InstallFiles[i].destName), dests[i]);
    // The first file is the only one that comes from the second disk.
    EXPECT_EQ(devices::ToUtf8(InstallFiles[i].diskName),
              i == 0 ? "TAVOREN Disk 2" : "TAVOREN Disk 1");
  }
}

}  // namespace
