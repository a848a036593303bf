/*
 * Checks the text-mode window routines by reading back the emulated 80 by 25 screen: the
 * characters and colour attributes of whole rows, single cells or full buffer copies. A test opens
 * windows through OpenWindow, compares the cells with an expected desktop, frame and shadow, and
 * often closes them to see that the covered cells return. The routines share global state
 * (WindowStack, ShadowFlag, the console, the heap budget), so the fixture starts the UI afresh
 * before each test. Calls that may halt the program go through harness::Run, which reports the
 * halt and its status so the test can go on.
 */
#include "textui/windows.h"

#include <gtest/gtest.h>

#include "devices/console.h"
#include "devices/heap.h"
#include "devices/mouse.h"
#include "tests/harness/harness.h"
#include "textui/screen.h"

namespace {

using namespace textui;
using harness::AttrRun;
using harness::Attrs;
using harness::Row;

// Returns the cells by value, so a snapshot keeps the earlier picture while later calls draw on
// the console.
devices::ScreenBuffer Snapshot() {
  return devices::Console.cells;
}

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::StartUI(); }
};

TEST_F(WindowsTest, DoubleFrameWithBothShadows) {
  ShadowFlag = true;
  // Columns 7 to 71 make a frame 65 wide with 63 inside, leaving 6 desktop columns on the left and
  // 9 on the right. ShadowFlag is spent by this call: it has to be set again before each window
  // that should have a shadow.
  OpenWindow(1, 7, 2, 71, 10, 3);
  EXPECT_FALSE(ShadowFlag);
  EXPECT_EQ(Row(2), harness::Desk(6) + "╔" + harness::Repeat("═", 63) + "╗" + harness::Desk(9));
  EXPECT_EQ(Attrs(2), AttrRun({{6, 0x71}, {65, 0x30}, {9, 0x71}}));
  EXPECT_EQ(Row(5), harness::Desk(6) + "║" + std::string(63, ' ') + "║" + harness::Desk(9));
  // The shadow is two columns wide on the right, here 72 and 73, and starts one row below the top,
  // which is why row 2 above shows none.
  EXPECT_EQ(Attrs(5), AttrRun({{6, 0x71}, {65, 0x30}, {2, 0x08}, {7, 0x71}}));
  EXPECT_EQ(Row(10), harness::Desk(6) + "╚" + harness::Repeat("═", 63) + "╝" + harness::Desk(9));
  EXPECT_EQ(Row(11), harness::Desk(80)) << "the shadow keeps the characters";
  // Below the frame the shadow is one row high and shifted right by two: columns 9 to 73, so 8 +
  // 65 + 7 = 80.
  EXPECT_EQ(Attrs(11), AttrRun({{8, 0x71}, {65, 0x08}, {7, 0x71}}));
  EXPECT_EQ(Attrs(12), AttrRun({{80, 0x71}}));
  // The saved rectangle includes the shadow, 71 + 2 and 10 + 1, since closing has to put those
  // cells back too.
  EXPECT_EQ(WindowStack->right, 73);
  EXPECT_EQ(WindowStack->bottom, 11);
  EXPECT_EQ(devices::Console.cursorColumn, 81) << "parked";
  EXPECT_EQ(devices::Console.attribute, 0x07) << "colours as they were";
}

TEST_F(WindowsTest, ReversedCornersDrawTheSameWindow) {
  OpenWindow(1, 7, 2, 71, 10, 3);
  auto forward = Snapshot();
  // The first window must go before the second opens, so that both are drawn over the same desktop
  // and the snapshots can be equal.
  CloseWindow(1);
  OpenWindow(1, 71, 10, 7, 2, 3);
  EXPECT_TRUE(Snapshot() == forward);
  EXPECT_EQ(WindowStack->left, 7);
  EXPECT_EQ(WindowStack->top, 2);
}

TEST_F(WindowsTest, StylesAreClamped) {
  struct Case {
    // Styles below 1 draw like 1, a frame of blanks, and styles above 3 draw like 3, the double
    // line.
    FrameStyle style;
    const char *corner, *edge;
  } cases[] = {{-5, " ", " "}, {0, " ", " "}, {1, " ", " "},  {2, "┌", "─"},
               {3, "╔", "═"},  {4, "╔", "═"}, {127, "╔", "═"}};
  for (auto c : cases) {
    harness::StartUI();
    OpenWindow(5, 10, 5, 14, 7, c.style);
    EXPECT_EQ(harness::Text(10, 5, 5), std::string(c.corner) + harness::Repeat(c.edge, 3) +
                                           (c.style >= 3   ? "╗"
                                            : c.style == 2 ? "┐"
                                                           : " "))
        << int(c.style);
  }
}

TEST_F(WindowsTest, ShadowAtTheScreenEdges) {
  struct Case {
    int x2, y2;
    int right, bottom;  // covered rectangle
  } cases[] = {{78, 24, 80, 25}, {79, 24, 80, 25}, {80, 24, 80, 25}, {40, 25, 42, 25}};
  for (auto c : cases) {
    // WindowStack points at the oldest open window, so without a fresh start the checks below
    // would keep reading the first case's record.
    harness::StartUI();
    ShadowFlag = true;
    OpenWindow(1, 20, 20, static_cast<std::uint8_t>(c.x2), static_cast<std::uint8_t>(c.y2), 2);
    EXPECT_EQ(WindowStack->right, c.right) << c.x2;
    EXPECT_EQ(WindowStack->bottom, c.bottom) << c.x2;
    // The right shadow needs both of its columns on the screen. With x2 = 78 it fills 79 and 80;
    // with x2 = 79 it is dropped entirely, while the bottom shadow still runs from 22 to 80.
    bool rightShadow = c.x2 <= 78;
    bool bottomShadow = c.y2 <= 24;
    for (int row = 20; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        bool inFrame = col >= 20 && col <= c.x2 && row >= 20 && row <= c.y2;
        bool shadow =
            (rightShadow && (col == c.x2 + 1 || col == c.x2 + 2) && row >= 21 && row <= c.y2) ||
            (bottomShadow && row == c.y2 + 1 && col >= 22 && col <= c.right);
        std::uint8_t expected = inFrame ? 0x30 : shadow ? 0x08 : 0x71;
        // ASSERT stops at the first wrong cell, which keeps one misplaced shadow from printing up
        // to 480 failures per case.
        ASSERT_EQ(harness::Attr(col, row), expected)
            << "x2 " << c.x2 << " y2 " << c.y2 << " at " << col << "," << row;
      }
  }
}

TEST_F(WindowsTest, NarrowAndFlatFrames) {
  OpenWindow(1, 10, 5, 11, 8, 2);  // two columns: corners and vertical edges only
  EXPECT_EQ(harness::Text(9, 5, 4), "░┌┐░");
  EXPECT_EQ(harness::Text(9, 6, 4), "░││░");
  EXPECT_EQ(harness::Text(9, 8, 4), "░└┘░");
  OpenWindow(2, 30, 12, 35, 12, 3);  // one row: the bottom row over the top row
  EXPECT_EQ(harness::Text(29, 12, 8), "░╚════╝░");
  EXPECT_EQ(Row(11), harness::Desk(80));
  EXPECT_EQ(Row(13), harness::Desk(80));
}

TEST_F(WindowsTest, OutOfRangeCornersStayOnTheScreen) {
  auto before = Snapshot();
  OpenWindow(1, 0, 0, 200, 200, 3);  // moved onto the screen's edges
  EXPECT_EQ(Row(1), "╔" + harness::Repeat("═", 78) + "╗");
  EXPECT_EQ(Row(25), "╚" + harness::Repeat("═", 78) + "╝");
  CloseWindow(1);
  EXPECT_TRUE(Snapshot() == before);
  // With left and right in the same column, the left corners and edge are what remains visible.
  OpenWindow(2, 40, 5, 40, 9, 2);  // one column wide
  EXPECT_EQ(harness::Text(39, 5, 3), "░┌░");
  EXPECT_EQ(harness::Text(39, 7, 3), "░│░");
  EXPECT_EQ(harness::Text(39, 9, 3), "░└░");
  ShadowFlag = true;
  // In the last cell of the screen there is no room for a shadow on either side, and drawing there
  // must not scroll the rows up.
  OpenWindow(3, 80, 25, 80, 25, 3);
  EXPECT_EQ(Row(24), harness::Desk(80));
  EXPECT_EQ(harness::Char(1, 1), ' ') << "nothing wrapped or scrolled";
}

TEST_F(WindowsTest, OpenThenCloseRestoresTheBufferByteForByte) {
  // A cell unlike the desktop, inside the coming window, shows that closing brings back the saved
  // contents and does not merely repaint the background.
  CellAt(30, 15) = devices::ScreenCell{'X', 0x4E};
  auto before = Snapshot();
  ShadowFlag = true;
  OpenWindow(7, 20, 10, 60, 20, 3);
  CloseWindow(7);
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_EQ(WindowStack, nullptr);
}

TEST_F(WindowsTest, CloseRestoresOnlyItsRectangle) {
  OpenWindow(1, 10, 5, 30, 10, 2);
  // Changed while the window is open, so restoring a whole-screen copy on closing would wipe it
  // out.
  CellAt(40, 12) = devices::ScreenCell{'Z', 0x1F};  // outside window 1
  CloseWindow(1);
  EXPECT_EQ(CellAt(40, 12), (devices::ScreenCell{'Z', 0x1F}));
  EXPECT_EQ(Row(5), harness::Desk(80));
}

TEST_F(WindowsTest, SameIdsCloseTheOlderFirstAndAnyWindowCanBeClosed) {
  OpenWindow(1, 5, 5, 20, 10, 2);
  OpenWindow(2, 30, 5, 45, 10, 2);
  OpenWindow(1, 50, 5, 65, 10, 3);
  CloseWindow(1);  // the older window 1
  EXPECT_EQ(harness::Text(5, 5, 1), "░");
  EXPECT_EQ(harness::Text(50, 5, 1), "╔");
  ASSERT_NE(WindowStack, nullptr);
  // The list runs from oldest to newest, so once the older window 1 is gone its head is window 2,
  // with the newer window 1 behind it.
  EXPECT_EQ(WindowStack->id, 2) << "the first record was unlinked";
  CloseWindow(2);
  CloseWindow(1);
  EXPECT_EQ(WindowStack, nullptr);
  EXPECT_EQ(Row(5), harness::Desk(80));
}

// A caller that keeps the window it opened closes exactly that one, even when an older
// window has the same id; once closed, asking again changes nothing.
TEST_F(WindowsTest, CloseThisWindowClosesTheOneItIsGiven) {
  auto empty = Snapshot();
  OpenWindow(-3, 5, 5, 40, 12, 3);
  auto withOlder = Snapshot();
  OpenWindow(-3, 20, 8, 60, 16, 2);
  // The newest window is at the far end of the list from WindowStack; the two are equal only when
  // a single window is open, as checked further down.
  const SavedScreen* newer = NewestWindow();
  ASSERT_NE(newer, nullptr);
  EXPECT_EQ(newer->left, 20);
  CloseThisWindow(newer);
  EXPECT_TRUE(Snapshot() == withOlder);
  ASSERT_NE(WindowStack, nullptr);
  EXPECT_EQ(WindowStack->left, 5);
  EXPECT_EQ(WindowStack->next, nullptr);
  // The record behind this pointer has already been closed, so the call must match nothing and
  // leave the older window with the same id open.
  CloseThisWindow(newer);
  EXPECT_TRUE(Snapshot() == withOlder);
  EXPECT_EQ(NewestWindow(), WindowStack);
  CloseWindow(-3);
  EXPECT_TRUE(Snapshot() == empty);
  EXPECT_EQ(NewestWindow(), nullptr);
}

TEST_F(WindowsTest, UnknownIdChangesNothingAndLeavesTheMouseHidden) {
  OpenWindow(1, 5, 5, 20, 10, 2);
  auto before = Snapshot();
  EXPECT_TRUE(devices::MouseVisible);
  CloseWindow(99);
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_NE(WindowStack, nullptr);
  // The mouse was visible after OpenWindow, so it is the CloseWindow call with no matching id that
  // leaves it hidden.
  EXPECT_FALSE(devices::MouseVisible);
}

TEST_F(WindowsTest, UseWindowColours) {
  UseWindowColours();
  EXPECT_EQ(devices::Console.attribute, 0x30);
}

TEST_F(WindowsTest, AWindowInGivenColoursLeavesTheSchemeAndTheConsoleAlone) {
  // Foreground 14 on background 4 gives the attribute 4 * 16 + 14 = 0x4E; the scheme's 0 on 3
  // gives 0x30 in the same way.
  OpenWindowInColours(1, 5, 3, 12, 5, 2, 14, 4);
  EXPECT_EQ(Row(3), harness::Desk(4) + "┌" + harness::Repeat("─", 6) + "┐" + harness::Desk(68));
  EXPECT_EQ(Attrs(4), AttrRun({{4, 0x71}, {8, 0x4E}, {68, 0x71}}));
  EXPECT_EQ(WindowFore, 0);
  EXPECT_EQ(WindowBack, 3);
  EXPECT_EQ(devices::Console.attribute, 0x07);
  // A plain OpenWindow afterwards is back at 0x30, so the given colours lasted for one window
  // only.
  OpenWindow(2, 5, 7, 12, 9, 2);
  EXPECT_EQ(Attrs(8), AttrRun({{4, 0x71}, {8, 0x30}, {68, 0x71}}));
}

TEST_F(WindowsTest, MemoryGuardPassesAnEqualRequestAndStopsOneByteAbove) {
  std::uint32_t largest = devices::MaxAvail();
  auto pass = harness::Run([&] { MemoryGuard(static_cast<std::int16_t>(4000)); });
  EXPECT_FALSE(pass.ended);
  // The budget covers the whole heap, including what is already taken, so the bytes in use are
  // added to leave exactly 4000 free.
  std::uint32_t inUse = harness::Machine{}.heap - largest;
  devices::SetHeapBudget(inUse + 4000);
  // Now the largest free block is exactly 4000 bytes.
  ASSERT_EQ(devices::MaxAvail(), 4000u);
  EXPECT_FALSE(harness::Run([] { MemoryGuard(4000); }).ended);
  auto stop = harness::Run([] { MemoryGuard(4001); });
  EXPECT_TRUE(stop.ended);
  EXPECT_EQ(stop.status, 1);
  // The message has 38 characters, and the 42 blanks fill the row to 80.
  EXPECT_EQ(Row(24), "Speicherüberlauf - Programm angehalten" + std::string(42, ' '));
  EXPECT_EQ(devices::WhereY(), 25);
  EXPECT_EQ(devices::WhereX(), 1);
}

// The guard is asked in a signed 16-bit size: a record beyond it cannot be allocated through
// the guard at all, rather than pass it with a size of 0 or less.
struct BeyondTheGuard {
  // One more than 32767, the largest signed 16-bit value; squeezed into that type it would become
  // -32768, a request that any amount of free memory satisfies.
  char bytes[32768];
};
static_assert(FitsMemoryGuard<SavedScreen> && !FitsMemoryGuard<BeyondTheGuard>);

TEST_F(WindowsTest, OpenWindowWithoutMemoryStopsTheProgram) {
  devices::SetHeapBudget(0);
  auto r = harness::Run([] { OpenWindow(1, 5, 5, 20, 10, 2); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 1);
  // The halt comes before the new record is linked, so the list stays empty.
  EXPECT_EQ(WindowStack, nullptr);
}

// A program sets the stop's status; a new start has the library's own again.
TEST_F(WindowsTest, TheStopEndsWithTheStatusTheProgramSet) {
  // Set after the fixture's start and before the halt, since starting again puts the status back
  // to 1.
  OutOfMemoryStopStatus = 0;
  devices::SetHeapBudget(0);
  auto r = harness::Run([] { OpenWindow(1, 5, 5, 20, 10, 2); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Row(24), "Speicherüberlauf - Programm angehalten" + std::string(42, ' '));
  harness::Boot();
  EXPECT_EQ(OutOfMemoryStopStatus, 1);
}

}  // namespace
