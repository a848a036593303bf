#include <gtest/gtest.h>

#include "devices/console.h"
#include "devices/mouse.h"
#include "tests/harness/harness.h"
#include "textui/screen.h"
#include "textui/text_output.h"

namespace {

using namespace textui;
using harness::AttrRun;
using harness::Attrs;
using harness::Row;

TEST(ScreenSetupTest, ColourDesktopAfterStartUp) {
  harness::StartUI();
  EXPECT_EQ(VideoSegment, 0xB800);
  EXPECT_EQ(Row(1), harness::Pad(""));
  EXPECT_EQ(Attrs(1), AttrRun({{80, 0x71}}));
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(Row(row), harness::Desk(80)) << row;
    EXPECT_EQ(Attrs(row), AttrRun({{80, 0x71}})) << row;
  }
  EXPECT_EQ(Row(25), harness::Pad(""));
  EXPECT_EQ(Attrs(25), AttrRun({{80, 0x71}}));
  EXPECT_EQ(devices::Console.cursorColumn, 81);
  EXPECT_EQ(devices::Console.cursorRow, 25);
  EXPECT_EQ(devices::Console.windowRight, 81);
  EXPECT_TRUE(devices::MouseVisible);
}

TEST(ScreenSetupTest, HerculesGetsTheMonochromeBufferAndScheme) {
  harness::StartUI({.hercules = true});
  EXPECT_EQ(VideoSegment, 0xB000);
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
  harness::StartUI({.mouseButtons = 0xFFFF});
  EXPECT_TRUE(devices::MousePresent);
  EXPECT_EQ(Row(2), harness::Desk(80));
}

TEST(ScreenSetupTest, PaintDesktopKeepsTheCurrentColours) {
  harness::StartUI();
  devices::TextColor(14);
  devices::TextBackground(4);
  PaintDesktop();
  EXPECT_EQ(devices::Console.attribute, 0x4E);
  std::uint8_t fore, back;
  CurrentColours(fore, back);
  EXPECT_EQ(fore, 14);
  EXPECT_EQ(back, 4);
}

TEST(ScreenSetupTest, CurrentColoursLeavesCellAndCursorAsTheyWere) {
  harness::StartUI();
  CellAt(1, 1) = devices::ScreenCell{'Q', 0x5A};
  devices::GotoXY(33, 7);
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

TEST(ScreenSetupTest, ParkTwiceThenRestore) {
  harness::StartUI();
  ParkCursor();
  EXPECT_EQ(SavedCursor.column, 81);
  EXPECT_EQ(SavedCursor.row, 25);
  RestoreCursor();
  EXPECT_EQ(devices::WhereX(), 80);
  EXPECT_EQ(devices::WhereY(), 25);
  EXPECT_EQ(devices::Console.windowRight, 80);
  EXPECT_EQ(SavedCursor.column, 0);
  devices::GotoXY(10, 10);
  RestoreCursor();  // nothing held: nothing happens
  EXPECT_EQ(devices::WhereX(), 10);
  EXPECT_EQ(devices::WhereY(), 10);
}

TEST(ScreenSetupTest, RestoreReturnsToAParkedPosition) {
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
  WriteAt(71, 25, devices::String(std::string_view("0123456789")));
  EXPECT_EQ(harness::Text(71, 25, 10), "0123456789");
  EXPECT_EQ(Row(1), harness::Pad(""));
  EXPECT_EQ(Row(2), harness::Desk(80));
}

}  // namespace
