/*
 * Starts the text UI on the harness's console and reads back what start-up, painting, menus,
 * windows and cursor parking leave in the cells, the attributes and the cursor fields. The
 * console, the colour variables and SavedCursor are shared by the whole program, so each test
 * begins with StartUI or Boot to get a known state. A test then calls textui or devices functions
 * and looks at the result through Row, Attrs and Text or in the console's own fields. Keys that an
 * operation will wait for are queued before it runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "devices/backend.h"
#include "devices/console.h"
#include "devices/mouse.h"
#include "tests/harness/harness.h"
#include "textui/menus.h"
#include "textui/prompts.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace {

using namespace textui;
using harness::AttrRun;
using harness::Attrs;
using harness::Row;

TEST(ScreenSetupTest, ColourDesktopAfterStartUp) {
  harness::StartUI();
  EXPECT_EQ(VideoSegment, 0xB800);
  EXPECT_EQ(Row(1), harness::Pad(""));
  // A run is a length and an attribute, so one run of 80 means the whole row is uniform. The
  // attribute's low four bits are the foreground and the next three the background: 0x71 is blue
  // (1) on light grey (7).
  EXPECT_EQ(Attrs(1), AttrRun({{80, 0x71}}));
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(Row(row), harness::Desk(80)) << row;
    EXPECT_EQ(Attrs(row), AttrRun({{80, 0x71}})) << row;
  }
  EXPECT_EQ(Row(25), harness::Pad(""));
  EXPECT_EQ(Attrs(25), AttrRun({{80, 0x71}}));
  // Start-up leaves the cursor parked one column past the 80 visible ones. The window is widened
  // to 81 along with it, and RestoreCursor takes it back to 80.
  EXPECT_EQ(devices::Console.cursorColumn, 81);
  EXPECT_EQ(devices::Console.cursorRow, 25);
  EXPECT_EQ(devices::Console.windowRight, 81);
  EXPECT_TRUE(devices::MouseVisible);
}

TEST(ScreenSetupTest, HerculesGetsTheMonochromeBufferAndScheme) {
  harness::StartUI({.hercules = true});
  EXPECT_EQ(VideoSegment, 0xB000);
  // The two arrays pair up by index, so they must keep the same length and order; a failure prints
  // the index. Foreground and background do not alternate regularly: StatusFore comes before
  // StatusBack. DeskBack 7 and DeskFore 0 give the attribute 0x70 checked for row 12 below.
  const std::uint8_t expected[] = {0, 7, 15, 0, 15, 0, 7, 7, 7, 0, 15, 0, 7, 7, 0, 0xB0, 0, 7};
  const std::uint8_t actual[] = {HelpBack,   HelpFore,   HelpAccent, MessageBack, MessageFore,
                                 MenuBack,   MenuFrame,  MenuText,   MenuBarBack, MenuBarText,
                                 MenuHotkey, StatusFore, StatusBack, DeskBack,    DeskFore,
                                 DeskFill,   WindowBack, WindowFore};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(actual[i], expected[i]) << i;
  EXPECT_EQ(Attrs(12), AttrRun({{80, 0x70}}));
  EXPECT_EQ(Row(12), harness::Desk(80));
  // Back on a colour display, the initial values come back.
  harness::StartUI();
  EXPECT_EQ(VideoSegment, 0xB800);
  EXPECT_EQ(WindowBack, 3);
  EXPECT_EQ(DeskFore, 1);
}

TEST(ScreenSetupTest, AnyButtonCountLetsStartUpComplete) {
  // A count of 0xFFFF must neither hide the mouse nor stop start-up; the desk pattern in row 2
  // shows that the painting was reached.
  harness::StartUI({.mouseButtons = 0xFFFF});
  EXPECT_TRUE(devices::MousePresent);
  EXPECT_EQ(Row(2), harness::Desk(80));
}

TEST(ScreenSetupTest, PaintDesktopKeepsTheCurrentColours) {
  harness::StartUI();
  devices::TextColor(14);
  devices::TextBackground(4);
  PaintDesktop();
  // Background 4 and foreground 14 make 4 * 16 + 14 = 0x4E.
  EXPECT_EQ(devices::Console.attribute, 0x4E);
  std::uint8_t fore, back;
  CurrentColours(fore, back);
  EXPECT_EQ(fore, 14);
  EXPECT_EQ(back, 4);
}

TEST(ScreenSetupTest, CurrentColoursLeavesCellAndCursorAsTheyWere) {
  harness::StartUI();
  // The top-left cell is the one the colour probe borrows, so it gets a character and an attribute
  // that would show any change.
  CellAt(1, 1) = devices::ScreenCell{'Q', 0x5A};
  devices::GotoXY(33, 7);
  // 20 is 16 + 4: blink plus foreground 4. With background 2 the attribute becomes 0xA4, whose
  // halves come back as fore 4 and back 0x0A (8 for blink + 2).
  devices::TextColor(20);  // blink
  devices::TextBackground(2);
  std::uint8_t fore, back;
  CurrentColours(fore, back);
  EXPECT_EQ(fore, 4);
  EXPECT_EQ(back, 0x0A) << "the top bit is the blink bit";
  EXPECT_EQ(CellAt(1, 1), (devices::ScreenCell{'Q', 0x5A}));
  EXPECT_EQ(devices::WhereX(), 33);
  EXPECT_EQ(devices::WhereY(), 7);
}

// Every operation that promises to leave the current colours as it found them keeps the
// blink bit as well: yellow on magenta, blinking, stays so.
TEST(ScreenSetupTest, OperationsThatKeepTheColoursKeepTheBlinkBit) {
  const struct {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"PaintDesktop", [] { PaintDesktop(); }},
      {"OpenWindow", [] { OpenWindow(5, 10, 5, 30, 9, kDoubleFrame); }},
      {"ShowMenu", [] { ShowMenu(YesNoMenuId, 40, 8, true); }},
      {"WaitForOkay",
       [] {
         // Enter is queued first so that WaitForOkay finds its answer when it runs.
         harness::Key(harness::kEnter);
         harness::Run([] { WaitForOkay(61, 19); });
       }},
  };
  for (const auto& c : cases) {
    // A fresh start for each case keeps an open window or a shown menu from reaching the next one.
    harness::StartUI();
    // Set directly: 0xDE is the blink bit 0x80, background 5 and foreground 14.
    devices::Console.attribute = 0xDE;
    c.run();
    EXPECT_EQ(static_cast<int>(devices::Console.attribute), 0xDE) << c.name;
  }
}

// Records the top-left cell whenever the console offers its drawing to the backend.
struct TopLeftRecorder : harness::Relay {
  // One copy of the cell per Drawn call, in call order, so the index in a failure tells which
  // drawing showed the probe.
  std::vector<devices::ScreenCell> seen;
  void Drawn() override { seen.push_back(devices::Console.cells[0]); }
};

// The probe character is put back before anything can show it: the backend is never told of
// a drawing while it stands in the cell, through CurrentColours or any operation that uses it.
TEST(ScreenSetupTest, TheColourProbeNeverReachesTheDisplay) {
  harness::StartUI();
  const devices::ScreenCell topLeft{'Q', 0x5A};
  CellAt(1, 1) = topLeft;
  // Created after StartUI and after the corner is written, so start-up's own drawings, made with
  // another corner cell, are not recorded.
  TopLeftRecorder recorder;
  devices::TextColor(14);
  devices::TextBackground(1);
  std::uint8_t fore, back;
  CurrentColours(fore, back);
  EXPECT_EQ(fore, 14);
  EXPECT_EQ(back, 1);
  OpenWindow(5, 10, 5, 30, 9, kDoubleFrame);
  ShowMenu(OkMenuId, 20, 6, false);
  HideMenu(OkMenuId);
  CloseWindow(5);
  // Without this the loop below would also pass if no drawing had been recorded at all.
  EXPECT_FALSE(recorder.seen.empty()) << "the window's frame is offered";
  for (std::size_t i = 0; i < recorder.seen.size(); ++i)
    EXPECT_EQ(recorder.seen[i], topLeft) << "drawing " << i;
  // Drawing after the probe is offered again.
  std::size_t before = recorder.seen.size();
  WriteAt(3, 3, devices::String("x"));
  EXPECT_GT(recorder.seen.size(), before);
}

TEST(ScreenSetupTest, ParkTwiceThenRestore) {
  harness::StartUI();
  // StartUI has parked the cursor already, so this is the second time, and what gets saved is the
  // parked position 81, 25 itself.
  ParkCursor();
  EXPECT_EQ(SavedCursor.column, 81);
  EXPECT_EQ(SavedCursor.row, 25);
  RestoreCursor();
  // The saved column 81 is outside the restored 80-column window, so the cursor ends at the edge.
  EXPECT_EQ(devices::WhereX(), 80);
  EXPECT_EQ(devices::WhereY(), 25);
  EXPECT_EQ(devices::Console.windowRight, 80);
  // Column 0 marks that no position is held; it is what makes the second RestoreCursor below do
  // nothing.
  EXPECT_EQ(SavedCursor.column, 0);
  devices::GotoXY(10, 10);
  RestoreCursor();  // nothing held: nothing happens
  EXPECT_EQ(devices::WhereX(), 10);
  EXPECT_EQ(devices::WhereY(), 10);
}

TEST(ScreenSetupTest, RestoreReturnsToAParkedPosition) {
  // Boot instead of StartUI: the cursor must not be parked yet, so that ParkCursor saves 12, 4 and
  // not 81, 25.
  harness::Boot();
  devices::GotoXY(12, 4);
  ParkCursor();
  EXPECT_EQ(devices::Console.cursorColumn, 81);
  RestoreCursor();
  EXPECT_EQ(devices::WhereX(), 12);
  EXPECT_EQ(devices::WhereY(), 4);
}

TEST(ScreenSetupTest, WritingTheLastCellOfRow25WhileParkedDoesNotScroll) {
  harness::StartUI();
  // Ten characters from column 71 fill the row up to column 80. As the parked window reaches to
  // 81, column 80 is not its last one and the write does not wrap; a scroll would have moved the
  // desk up into row 1.
  WriteAt(71, 25, devices::String(std::string_view("0123456789")));
  EXPECT_EQ(harness::Text(71, 25, 10), "0123456789");
  EXPECT_EQ(Row(1), harness::Pad(""));
  EXPECT_EQ(Row(2), harness::Desk(80));
}

}  // namespace
