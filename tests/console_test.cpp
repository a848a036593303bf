/*
 * Checks the text console by reading back the screen's cells, attributes and cursor after each
 * piece of output. The tests cover wrapping and scrolling, window-relative positions, colours,
 * output held back by an unread I/O status, and the report a Ctrl-Break leaves. Screen positions
 * count from 1, column before row.
 */
#include "devices/console.h"

#include <gtest/gtest.h>

#include "devices/io_status.h"
#include "devices/keyboard.h"
#include "tests/harness/harness.h"

namespace {

using namespace devices;
using harness::Row;

// Boots before each test, as the tests change the window, the colours and the cursor and expect to
// start from the defaults.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::Boot(); }
};

TEST_F(ConsoleTest, WritesWrapAtTheWindowEdgeAndScrollAtTheBottom) {
  GotoXY(79, 25);
  TextColor(14);
  TextBackground(1);
  Write(std::string_view("abc"));
  // "ab" ends row 25, the wrap scrolls, "c" starts the new bottom row.
  EXPECT_EQ(Row(24), harness::Pad("", 78) + "ab");
  EXPECT_EQ(Row(25), harness::Pad("c"));
  // Background 1 in the high half and foreground 14 in the low half make 0x1E.
  EXPECT_EQ(harness::Attr(1, 25), 0x1E);
  EXPECT_EQ(harness::Attr(2, 25), 0x1E) << "the new row is blank in the current attribute";
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 25);
}

// The right edge lies one past the 80 columns. Writing "z" in column 80 moves the cursor to 81,
// still inside the window, so nothing wraps and "top" stays in row 1.
TEST_F(ConsoleTest, LastCellOfRow25WithTheRightEdgeAt81DoesNotScroll) {
  SetWindow(1, 1, 81, 25);
  GotoXY(1, 1);
  Write(std::string_view("top"));
  GotoXY(78, 25);
  Write(std::string_view("xyz"));
  EXPECT_EQ(Row(1), harness::Pad("top"));
  EXPECT_EQ(harness::Text(78, 25, 3), "xyz");
  EXPECT_EQ(WhereX(), 81);
  EXPECT_EQ(WhereY(), 25);
}

// "a" and "b" fill columns 5 and 6, the backspace steps back and "X" replaces "b". The carriage
// return puts "1" in column 1; the line feed moves down without going back, so "2" lands in column
// 2 of row 4.
TEST_F(ConsoleTest, ControlCharacters) {
  GotoXY(5, 3);
  Write(std::string_view("ab\bX\r1\n2"));
  EXPECT_EQ(Row(3), harness::Pad("1   aX"));
  EXPECT_EQ(Row(4), harness::Pad(" 2"));
  Write(std::string_view("\a"));
  EXPECT_EQ(harness::Backend().beeps, 1);
}

TEST_F(ConsoleTest, CursorIsRelativeToTheWindowAndOutsideIsIgnored) {
  SetWindow(10, 5, 20, 8);
  // Column 10 + 2 - 1 is 11 and row 5 + 3 - 1 is 7.
  GotoXY(2, 3);
  EXPECT_EQ(Console.cursorColumn, 11);
  EXPECT_EQ(Console.cursorRow, 7);
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 3);
  // The window is 11 columns by 4 rows, so each pair is just one step outside. Such a call is
  // ignored, not clamped to the edge.
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {12, 1}, {1, 5}}) {
    GotoXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    EXPECT_EQ(WhereX(), 2) << x << "," << y;
    EXPECT_EQ(WhereY(), 3) << x << "," << y;
  }
}

TEST_F(ConsoleTest, ClearWindowBlanksOnlyTheWindow) {
  TextBackground(4);
  SetWindow(3, 2, 5, 3);
  ClearWindow();
  // Background 4 with the default foreground 7; the cells one to the right and one below must keep
  // 0x07.
  EXPECT_EQ(harness::Attr(3, 2), 0x47);
  EXPECT_EQ(harness::Attr(5, 3), 0x47);
  EXPECT_EQ(harness::Attr(6, 3), 0x07);
  EXPECT_EQ(harness::Attr(3, 4), 0x07);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(Console.cursorColumn, 3);
}

// Foreground 20 is 16 + 4: the 16 becomes the blink bit 0x80, which with background 1 gives 0x94.
// Backgrounds keep three bits, so 9 counts as 1.
TEST_F(ConsoleTest, ColourRules) {
  struct Case {
    std::uint8_t fore, back, attr;
  } cases[] = {{15, 0, 0x0F}, {20, 1, 0x94}, {7, 9, 0x17}, {0, 7, 0x70}};
  for (auto c : cases) {
    TextColor(c.fore);
    TextBackground(c.back);
    EXPECT_EQ(Console.attribute, c.attr) << int(c.fore) << " on " << int(c.back);
  }
}

TEST_F(ConsoleTest, TextOutputDoesNothingWhileAnIOStatusIsUnread) {
  SetIOStatus(kFileNotFound);
  GotoXY(1, 1);
  Write(std::string_view("hidden"));
  EXPECT_EQ(Row(1), harness::Pad(""));
  // Reading the status also clears it: the second call gives 0, and only then does output work
  // again.
  EXPECT_EQ(IOResult(), kFileNotFound);
  EXPECT_EQ(IOResult(), 0);
  Write(std::string_view("shown"));
  EXPECT_EQ(Row(1), harness::Pad("shown"));
}

TEST_F(ConsoleTest, CtrlBreakAtTheNextWriteEndsWith255) {
  harness::CtrlBreak();
  auto r = harness::Run([] {
    GotoXY(1, 3);
    Write(std::string_view("before"));
    while (true) KeyPressed();  // the break arrives while the program waits
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
  // The report follows the text directly and then ends its line, which leaves the cursor at the
  // start of row 4.
  EXPECT_EQ(Row(3), harness::Pad("before^C"));
  EXPECT_EQ(WhereY(), 4);
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(ConsoleTest, CtrlBreakWithTheCursorParkedStartsTheReportOnANewLine) {
  SetWindow(1, 1, 81, 25);
  GotoXY(1, 1);
  Write(std::string_view("top"));
  // Column 81 is past the last cell, so the report first moves to a new line and then ends its
  // own. Each step scrolls once, which lifts "^C" to row 24 and pushes "top" off the screen.
  GotoXY(81, 25);
  harness::CtrlBreak();
  auto r = harness::Run([] {
    while (true) KeyPressed();
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(Row(24), harness::Pad("^C"));
  EXPECT_EQ(Row(1), harness::Pad("")) << "scrolled up twice";
  EXPECT_EQ(WhereY(), 25);
}

// Ctrl-C noticed by a write in the middle of a picture (a progress bar being drawn): the report
// and so the shell's prompt go below the screen, not into the window over the rows below.
TEST_F(ConsoleTest, CtrlBreakInTheMiddleOfAPictureReportsBelowIt) {
  SetWindow(1, 1, 81, 25);
  TextBackground(7);
  TextColor(0);
  GotoXY(1, 25);
  Write(std::string_view("status"));
  TextBackground(3);
  GotoXY(9, 16);
  Write(std::string_view("Datei: FILE2.EXE ..."));
  GotoXY(9, 17);
  // The break is already pending when "bar" is written, so that write reports it instead of
  // drawing.
  DeliverBreak();
  auto r = harness::Run([] { Write(std::string_view("bar")); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
  // Two scrolls lift row 16 to 14, the bar's row 17 to 15 and the status in row 25 to 23.
  EXPECT_EQ(Row(14), harness::Pad("        Datei: FILE2.EXE ...")) << "scrolled up twice";
  EXPECT_EQ(Row(15), harness::Pad("")) << "nothing written where the bar was to come";
  EXPECT_EQ(Row(23), harness::Pad("status"));
  EXPECT_EQ(Row(24), harness::Pad("^C"));
  // The report appears in 0x07, not in the colours set for the picture.
  EXPECT_EQ(harness::Attr(1, 24), 0x07);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

}  // namespace
