/*
 * Checks the progress display of the dialog window: how a fraction becomes a number of filled
 * cells, and what the file line and the two bars leave on the screen. The file line is on row 16
 * with its bar on row 17, the overall heading on row 19 with its bar on row 20. Both bars are 61
 * cells wide from column 9 on. The window tests draw into a freshly opened dialog and compare
 * whole rows, text and attributes, so a write outside the bar shows too. The last two cover a fill
 * that is drawn twice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "devices/keyboard.h"
#include "installer/dialog.h"
#include "installer/main_sequence.h"
#include "installer/progress.h"
#include "tests/installer_scenario.h"
#include "textui/screen.h"
#include "textui/windows.h"

namespace {

using namespace installer;
using harness::Attrs;
using harness::Row;
using scenario::At9;
using scenario::Bar;
using scenario::DialogAttrs;
using scenario::DialogRow;

TEST(ProgressTest, FillIsClampedAndRoundsHalvesUp) {
  // The count is fraction * 61 rounded to the nearest cell: 0.25 gives 15.25, so 15; 0.5 gives
  // 30.5, so 31; 0.75 gives 45.75, so 46. What lies outside 0 to 1 is clamped, infinities
  // included, and NaN counts as 0.
  struct Case {
    double fraction;
    int cells;
  } cases[] = {
      {-5.0, 0},
      {-0.0001, 0},
      {0.0, 0},
      {0.5 / 61 - 1e-9, 0},
      {0.5 / 61, 1},
      {0.25, 15},
      {0.5, 31},
      {0.75, 46},
      {2048.0 / 5000, 25},
      {4096.0 / 5000, 50},
      {1.0, 61},
      {1.5, 61},
      {std::numeric_limits<double>::infinity(), 61},
      {-std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BarFill(c.fraction), c.cells) << c.fraction;
}

class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::StartUI();
    OpenDialogWindow();
  }
  void ExpectRow(int row, const std::string& inside) {
    EXPECT_EQ(Row(row), DialogRow(inside)) << "row " << row;
    EXPECT_EQ(Attrs(row), DialogAttrs()) << "row " << row;
  }
};

TEST_F(ProgressWindowTest, FileLineNamesTheFileInUpperCaseOverAnEmptyBar) {
  ShowFileLine("file1.exe"_cp);
  ExpectRow(16, At9("Datei: FILE1.EXE ..."));
  ExpectRow(17, At9(Bar(0)));
  ShowFileBar(0.5);
  ExpectRow(17, At9(Bar(31)));
  // The fill is written over the bar; a smaller one does not clear the rest.
  ShowFileBar(0.25);
  ExpectRow(17, At9(Bar(31)));
  // -1 is clamped to no cells, so nothing is written and the 31 stay; 7 is clamped to the full 61.
  ShowFileBar(-1);
  ExpectRow(17, At9(Bar(31)));
  ShowFileBar(7);
  ExpectRow(17, At9(Bar(61)));
}

TEST_F(ProgressWindowTest, OverallBarFillsInFourSteps) {
  ShowOverallFrame();
  ExpectRow(19, At9("Installationsfortschritt:"));
  ExpectRow(20, At9(Bar(0)));
  // The same counts that 0.25, 0.5, 0.75 and 1 give in the table above.
  const int cells[] = {15, 31, 46, 61};
  for (int i = 0; i < 4; ++i) {
    ShowOverallBar(InstallFiles[static_cast<std::size_t>(i)].overallAfter);
    ExpectRow(20, At9(Bar(cells[i])));
  }
}

TEST_F(ProgressWindowTest, ClearFileLineBlanksLineAndBarAndLeavesTheOverallBar) {
  ShowOverallFrame();
  ShowOverallBar(0.5);
  ShowFileLine("bestell.doc"_cp);
  ShowFileBar(1);
  ExpectRow(16, At9("Datei: BESTELL.DOC ..."));
  ClearFileLine();
  ExpectRow(16, "");
  ExpectRow(17, "");
  ExpectRow(19, At9("Installationsfortschritt:"));
  ExpectRow(20, At9(Bar(31)));
}

TEST_F(ProgressWindowTest, DrawsInTheColoursInForce) {
  devices::TextColor(15);
  devices::TextBackground(1);
  ShowFileLine("file2.exe"_cp);
  ShowFileBar(1);
  auto attrs = Attrs(17);
  // Background 1 and foreground 15 make 0x1F. The bar covers columns 9 to 69; attrs counts from 0,
  // so attrs[7] and attrs[69] are columns 8 and 70, just outside it, and keep the window's
  // colours.
  for (int col = 9; col <= 69; ++col) EXPECT_EQ(attrs[col - 1], 0x1F) << col;
  EXPECT_EQ(attrs[7], 0x30);
  EXPECT_EQ(attrs[69], 0x30);
}

// A fill that is already shown is not written again; what the write would have done must still
// happen: the new colours, a cell broken in between, the cursor left parked, Ctrl-Break noticed.
TEST_F(ProgressWindowTest, AFillShownAlreadyLeavesTheStateAWriteWould) {
  ShowFileLine("file3.exe"_cp);
  ShowFileBar(0.5);
  ShowFileBar(0.5);
  ExpectRow(17, At9(Bar(31)));
  // The saved cursor stands right behind the 31 cells (9 + 31 = 40), while the real one is parked
  // past the last column of row 25.
  EXPECT_EQ(textui::SavedCursor.column, 40);
  EXPECT_EQ(textui::SavedCursor.row, 17);
  EXPECT_EQ(devices::WhereX(), 81);
  EXPECT_EQ(devices::WhereY(), 25);

  devices::TextColor(15);
  devices::TextBackground(1);
  ShowFileBar(0.5);
  auto attrs = Attrs(17);
  for (int col = 9; col <= 39; ++col) EXPECT_EQ(attrs[col - 1], 0x1F) << col;
  EXPECT_EQ(attrs[39], 0x30);

  // The fraction has not changed, only the cell on the screen, so remembering the last count would
  // not be enough to decide that nothing needs writing.
  textui::CellAt(20, 17).character = 'x';
  ShowFileBar(0.5);
  EXPECT_EQ(harness::Char(20, 17), 0xDB);
}

TEST_F(ProgressWindowTest, AFillShownAlreadyStillNoticesCtrlBreak) {
  harness::RunResult r = harness::Run([] {
    ShowFileLine("file4.exe"_cp);
    ShowFileBar(1);
    devices::DeliverBreak();
    ShowFileBar(1);
    // Reached only if the second ShowFileBar returns; the break has to end the run inside it.
    ADD_FAILURE() << "Ctrl-Break went unnoticed";
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
}

}  // namespace
