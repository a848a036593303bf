/*
 * Checks the status line, placed text and centred text by reading rows, attributes and cursor back
 * from the console's own state after each call. The console, the status stack, the saved cursor
 * and the mouse flag are global, so the fixture starts the UI anew for each test, and loops that
 * need an untouched screen start it again. Expected rows are compared as UTF-8, while the routines
 * take code page strings. The last test has no fixed results for its end state: it runs WriteAt
 * and WriteChangedAt from the same start and compares what each leaves.
 */
#include "textui/text_output.h"

#include <gtest/gtest.h>

#include "devices/console.h"
#include "devices/io_status.h"
#include "devices/mouse.h"
#include "tests/harness/harness.h"
#include "textui/screen.h"

namespace {

using namespace textui;
using devices::String;
using harness::AttrRun;
using harness::Attrs;
using harness::Row;

// The letters run a to z and begin again, so the first 'a' marks where a text starts and its last
// letter shows where it was cut.
String Letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return String(s);
}

std::string Utf8(const String& s) {
  return devices::ToUtf8(s);
}

class TextOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::StartUI(); }
};

TEST_F(TextOutputTest, StatusPadding) {
  // The blanks are halved and an odd one goes to the left: 31 letters leave 49 blanks, 25 before
  // and 24 after. For the empty text only the total of 80 matters.
  struct Case {
    int length, before, after;
  } cases[] = {{0, 80, 0}, {31, 25, 24}, {30, 25, 25}, {79, 1, 0}, {80, 0, 0}};
  for (auto c : cases) {
    String text = Letters(c.length);
    ShowStatus(text);
    EXPECT_EQ(Row(25), std::string(c.before, ' ') + Utf8(text) + std::string(c.after, ' '))
        << c.length;
    EXPECT_EQ(Attrs(25), AttrRun({{80, 0x70}})) << c.length;
  }
  ShowStatus(Letters(100));
  EXPECT_EQ(Row(25), Utf8(Letters(80)));
}

TEST_F(TextOutputTest, StatusLineNeverMovesTheCursorOrScrolls) {
  devices::GotoXY(5, 5);
  // A full line fills the bottom right cell, after which ordinary console output would scroll;
  // rows 1 and 25 and the cursor show that it did not.
  ShowStatus(Letters(80));
  ClearStatus();
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(devices::WhereX(), 5);
  EXPECT_EQ(devices::WhereY(), 5);
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

TEST_F(TextOutputTest, MonochromeStatusIsAlso0x70) {
  harness::StartUI({.hercules = true});
  ShowStatus("x"_cp);
  EXPECT_EQ(Attrs(25), AttrRun({{80, 0x70}}));
}

TEST_F(TextOutputTest, PushAndPop) {
  ShowStatus("first hint"_cp);
  PushStatus("pushed"_cp);
  EXPECT_EQ(Row(25), harness::Pad(std::string(37, ' ') + "pushed"));
  PopStatus();
  EXPECT_EQ(Row(25), std::string(80, ' ')) << "a shown hint is not on the stack";

  PushStatus("one"_cp);
  PushStatus("two"_cp);
  PopStatus();
  // Popping draws the entry beneath again, centred as when pushed: three letters leave 77 blanks,
  // 39 of them on the left.
  EXPECT_EQ(Row(25), harness::Pad(std::string(39, ' ') + "one"));
  PopStatus();
  EXPECT_EQ(StatusStack, nullptr);
  PopStatus();  // an empty stack: nothing happens
  EXPECT_EQ(Row(25), std::string(80, ' '));

  PushStatus(Letters(90));
  // The text is cut when it is pushed, so the stack entry itself holds 80 letters, not 90.
  EXPECT_EQ(StatusStack->text.size(), 80u);
  EXPECT_EQ(Row(25), Utf8(Letters(80)));
}

TEST_F(TextOutputTest, WriteAtUsesTheCurrentColoursAndParks) {
  devices::TextColor(15);
  devices::TextBackground(1);
  devices::MouseHide();
  WriteAt(9, 14, "Grüße"_cp);
  EXPECT_EQ(harness::Text(8, 14, 7), "░Grüße░");
  EXPECT_EQ(harness::Attr(9, 14), 0x1F);
  // Five letters from column 9 end at column 13, so column 14 still has the attribute of the
  // background pattern.
  EXPECT_EQ(harness::Attr(14, 14), 0x71);
  EXPECT_EQ(devices::Console.cursorColumn, 81);
  EXPECT_EQ(devices::Console.cursorRow, 25);
  EXPECT_TRUE(devices::MouseVisible) << "shown at the end, also when hidden before";
}

TEST_F(TextOutputTest, CentredColumnRule) {
  // The start column is (80 - length) / 2, rounded down: 39 letters give 41 / 2 = 20. An odd blank
  // therefore falls on the right here, unlike on the status line.
  for (auto [length, column] : {std::pair{38, 21}, {39, 20}, {78, 1}, {77, 1}, {1, 39}}) {
    harness::StartUI();
    WriteCentred(5, Letters(length));
    // Row() returns bytes, and each pattern character before the text takes three in UTF-8, so
    // column 21 is found at byte 60.
    EXPECT_EQ(Row(5).find('a'), static_cast<std::size_t>(column - 1) * 3) << length;
  }
}

TEST_F(TextOutputTest, OutOfRangeWritesAreClippedNeverWrappedOrScrolled) {
  auto desk = Row(10);
  WriteAt(75, 10, Letters(10));
  EXPECT_EQ(harness::Text(75, 10, 6), "abcdef");
  EXPECT_EQ(Row(11), desk) << "no wrap into the next row";
  WriteAt(80, 25, Letters(5));
  EXPECT_EQ(harness::Text(80, 25, 1), "a");
  EXPECT_EQ(Row(1), std::string(80, ' ')) << "no scroll";
  // A start outside columns 1 to 80 or rows 1 to 25 changes no cell, but the cursor is still
  // parked.
  for (auto [col, row] : {std::pair{0, 5}, {81, 5}, {200, 5}, {5, 0}, {5, 26}, {5, 255}}) {
    auto before = devices::Console.cells;
    WriteAt(static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(row), Letters(5));
    EXPECT_TRUE(devices::Console.cells == before) << col << "," << row;
    EXPECT_EQ(devices::Console.cursorColumn, 81);
  }
  WriteCentred(12, Letters(100));
  EXPECT_EQ(Row(12), Utf8(Letters(80)));
  EXPECT_EQ(Row(13), desk);
}

// WriteChangedAt leaves exactly the state WriteAt leaves, whether it skips the write or not:
// the same start is set up twice and each routine runs on one. Where the row shows the text
// already, the console is reached only with the cursor parked (no write at the text's place).
struct WriteCounter : harness::Relay {
  int draws = 0, unparked = 0;
  void Drawn() override {
    ++draws;
    if (devices::Console.cursorColumn != 81 || devices::Console.cursorRow != 25) ++unparked;
    inner.Drawn();
  }
};

struct ConsoleAfter {
  devices::ConsoleState console;
  CursorPosition saved;
  bool mouseVisible;
  bool pending;
};

ConsoleAfter After() {
  return {devices::Console, SavedCursor, devices::MouseVisible, devices::IOStatusPending()};
}

TEST_F(TextOutputTest, WriteChangedAtLeavesWhatWriteAtLeaves) {
  struct Case {
    const char* what;
    std::uint8_t column, row;
    String text;
    // Runs between the two writes and breaks one condition for skipping the second; an empty
    // function leaves the state as WriteAt left it.
    void (*between)();  // after the first WriteAt of the text
    bool skipped;
  } cases[] = {
      {"shown already", 9, 17, "abc"_cp, [] {}, true},
      {"cut at the right edge", 75, 5, Letters(10), [] {}, true},
      {"new colours", 9, 17, "abc"_cp, [] { devices::TextColor(14); }, false},
      {"a cell changed", 9, 17, "abc"_cp, [] { CellAt(10, 17).character = 'x'; }, false},
      {"the cursor moved", 9, 17, "abc"_cp, [] { devices::GotoXY(3, 3); }, false},
      {"the 80-column window", 9, 17, "abc"_cp, [] { RestoreCursor(); }, false},
      {"the mouse cursor hidden", 9, 17, "abc"_cp, [] { devices::MouseHide(); }, false},
      {"an I/O status unread", 9, 17, "abc"_cp, [] { devices::SetIOStatus(devices::kReadError); },
       false},
      {"a line end in the text", 9, 17, "a\rb"_cp, [] {}, false},
      {"off the screen", 0, 17, "abc"_cp, [] {}, false},
      {"below the screen", 9, 26, "abc"_cp, [] {}, false},
  };
  for (const Case& c : cases) {
    ConsoleAfter expected, got;
    // The first pass fills expected through WriteAt, the second fills got through WriteChangedAt.
    for (bool changed : {false, true}) {
      harness::StartUI();
      devices::TextColor(15);
      devices::TextBackground(1);
      WriteAt(c.column, c.row, c.text);
      c.between();
      // Created after the setup, so that the first write and the change are not counted.
      WriteCounter counter;
      if (changed)
        WriteChangedAt(c.column, c.row, c.text);
      else
        WriteAt(c.column, c.row, c.text);
      (changed ? got : expected) = After();
      if (changed && c.skipped) {
        EXPECT_EQ(counter.draws, 1) << c.what;
        EXPECT_EQ(counter.unparked, 0) << c.what << ": written again";
      }
      // Takes the unread I/O status away before the next pass, but after After() has noted whether
      // it was pending.
      devices::IOResult();
    }
    EXPECT_TRUE(got.console.cells == expected.console.cells) << c.what;
    EXPECT_EQ(got.console.cursorColumn, expected.console.cursorColumn) << c.what;
    EXPECT_EQ(got.console.cursorRow, expected.console.cursorRow) << c.what;
    EXPECT_EQ(got.console.windowRight, expected.console.windowRight) << c.what;
    EXPECT_EQ(got.console.attribute, expected.console.attribute) << c.what;
    EXPECT_EQ(got.saved.column, expected.saved.column) << c.what;
    EXPECT_EQ(got.saved.row, expected.saved.row) << c.what;
    EXPECT_EQ(got.mouseVisible, expected.mouseVisible) << c.what;
    EXPECT_EQ(got.pending, expected.pending) << c.what;
  }
}

}  // namespace
