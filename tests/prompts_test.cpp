/*
 * Plays a user against the Okay prompt and the message box. Key, Type, Click, Mouse and Extended
 * queue input, and Do queues a step of its own; Run then calls the prompt, which works through
 * that queue in order while it waits. A test therefore writes its script first and starts the
 * prompt last. Steps that capture by reference run inside Run, so the locals they use have to live
 * until it returns. Screens taken before and after show whether a closed prompt gave back what it
 * covered.
 */
#include "textui/prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/io_status.h"
#include "tests/harness/harness.h"
#include "textui/key_queue.h"
#include "textui/menus.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace {

using harness::AttrRun;
using harness::Attrs;
using harness::Extended;
using harness::kEnter;
using harness::kEsc;
using harness::Key;
using harness::Mouse;
using harness::Pad;
using harness::Row;
using namespace textui;

// An attribute holds the background in its high four bits and the foreground in its low four: 0x24
// is colour 4 on colour 2, the hotkey letter on the bar.
constexpr std::uint8_t kDesk = 0x71, kMenu = 0x70, kShadow = 0x08;
constexpr std::uint8_t kBar = 0x20, kBarHot = 0x24;
constexpr std::uint8_t kMessage = 0x1F;  // white on blue
constexpr std::uint8_t kStatus = 0x70;
// 69 characters on screen, so six blanks before it and five after it fill the 80 columns of row
// 25.
const std::string kHint = "Drücken Sie <ENTER> oder <O> oder klicken Sie \"Okay\" mit der Maus an.";

devices::String Str(std::string_view utf8) {
  return devices::FromUtf8(utf8);
}

// A row through the Okay button's text with the bar on it: what lies before the button, its
// eight cells with the hotkey O, its two shadow cells, and what lies after.
std::vector<std::uint8_t> OkayBarRow(std::vector<std::uint8_t> row,
                                     const std::vector<std::uint8_t>& after) {
  // Ten cells: a margin, the six of " Okay " with its O in the hotkey colour, a margin and the two
  // shadow cells. A full row needs 70 more from 'row' and 'after', such as 60 + 10 for a button at
  // column 61.
  for (std::uint8_t a :
       AttrRun({{1, kMenu}, {1, kBar}, {1, kBarHot}, {4, kBar}, {1, kMenu}, {2, kShadow}}))
    row.push_back(a);
  row.insert(row.end(), after.begin(), after.end());
  return row;
}

// Takes the button's top left corner, as WaitForOkay does. The text lies one cell further in, so
// (61, 19) looks at columns 62 to 67 of row 20.
bool OkayShownAt(int col, int row) {
  return harness::Text(col + 1, row + 1, 6) == " Okay ";
}

class PromptsTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::StartUI(); }
};

TEST_F(PromptsTest, WaitForOkayShowsItsHintAndTheButtonUntilChosen) {
  PushStatus(Str("Kopiere Dateien"));
  // Taken after PushStatus, so that comparing all the cells later also covers the earlier text on
  // row 25.
  devices::ScreenBuffer before = devices::Console.cells;
  harness::Do([] {
    EXPECT_EQ(Row(25), "      " + kHint + "     ");
    EXPECT_EQ(Attrs(25), AttrRun({{80, kStatus}}));
    EXPECT_EQ(Row(20), harness::Desk(60) + "  Okay  " + harness::Desk(12));
    EXPECT_EQ(Attrs(20), OkayBarRow(AttrRun({{60, kDesk}}), AttrRun({{10, kDesk}})));
  });
  Key(kEnter);
  harness::Run([] { WaitForOkay(61, 19); });
  EXPECT_EQ(devices::Console.cells, before) << "button hidden, the earlier hint back";
  // Exactly one entry is left: the prompt took its own hint off the stack and not the one pushed
  // above.
  ASSERT_NE(StatusStack, nullptr);
  EXPECT_EQ(StatusStack->next, nullptr);
  EXPECT_FALSE(FindMenu(OkMenuId)->shown);
}

TEST_F(PromptsTest, OnlyOkayEndsThePrompt) {
  struct Case {
    const char* what;
    void (*end)();
  } cases[] = {
      {"Enter", [] { Key(kEnter); }},
      {"O", [] { harness::Type("O"); }},
      {"o", [] { harness::Type("o"); }},
      {"click", [] { harness::Click(64, 20); }},
  };
  for (const Case& c : cases) {
    harness::StartUI();
    // None of these ends it; the keys that the menu loop hands back are cleared.
    harness::Type("n");
    Key(9);
    Key(kEsc);
    Extended(devices::scan::AltLetter('X'));
    Extended(harness::kRight);
    Extended(harness::kLeft);
    // Column 50, row 15 lies outside the button, whereas the click at (64, 20) in the table hits
    // its text.
    harness::Click(50, 15);
    c.end();
    harness::Run([] { WaitForOkay(61, 19); });
    EXPECT_EQ(KeyQueue.count, 0) << c.what;
    EXPECT_EQ(Row(25), Pad("")) << c.what;
    EXPECT_FALSE(OkayShownAt(61, 19)) << c.what;
  }
}

TEST_F(PromptsTest, WithoutAMouseTheKeyboardDoesItAll) {
  harness::StartUI({.mouseButtons = 0});
  harness::Type("n");
  Extended(harness::kRight);
  harness::Type("o");
  harness::RunResult r = harness::Run([] { WaitForOkay(61, 19); });
  EXPECT_FALSE(r.exhausted);
  EXPECT_FALSE(OkayShownAt(61, 19));
}

TEST_F(PromptsTest, AnUnreadIOStatusDoesNotSilenceThePrompt) {
  // The error is pending before the prompt draws anything. The button and the hint must appear all
  // the same, and by the end of the prompt the status is no longer pending.
  devices::SetIOStatus(devices::kFileNotFound);
  harness::Do([] {
    EXPECT_TRUE(OkayShownAt(61, 19));
    EXPECT_EQ(Row(25), "      " + kHint + "     ");
  });
  Key(kEnter);
  harness::Run([] { WaitForOkay(61, 19); });
  EXPECT_FALSE(devices::IOStatusPending());
}

TEST_F(PromptsTest, HoldingTheButtonOnTheTopRowFlashesTheButtonWithoutEnding) {
  // Each look sets one of these two, depending on whether the button is visible at that moment;
  // both must be set in the end.
  bool seenHidden = false, seenShown = false;
  Mouse(10, 1, 1);
  // Look at six polls in a row, so the looks cover the whole hide-and-show cycle.
  for (int i = 0; i < 6; ++i)
    harness::Do([&] {
      (OkayShownAt(61, 19) ? seenShown : seenHidden) = true;
      // Puts the idle count one short of its threshold, so that the next empty poll reaches it and
      // the next look follows one poll later.
      harness::Backend().idlePolls = harness::Backend().idleThreshold - 1;
    });
  Mouse(10, 1, 0);
  harness::Do([] { EXPECT_TRUE(OkayShownAt(61, 19)); });
  Key(kEnter);
  harness::Run([] { WaitForOkay(61, 19); });
  EXPECT_TRUE(seenHidden);
  EXPECT_TRUE(seenShown);
}

TEST_F(PromptsTest, MessageBoxOfOneLineDrawnInTheMessageColours) {
  devices::ScreenBuffer before = devices::Console.cells;
  harness::Do([] {
    // W = 10: window on columns 27..53, rows 10..16; text from 29; button on 43..50.
    EXPECT_EQ(Row(9), harness::Desk(80));
    EXPECT_EQ(Row(10),
              harness::Desk(26) + "╔" + harness::Repeat("═", 25) + "╗" + harness::Desk(27));
    EXPECT_EQ(Attrs(10), AttrRun({{26, kDesk}, {27, kMessage}, {27, kDesk}}));
    EXPECT_EQ(Row(11), harness::Desk(26) + "║" + Pad("", 25) + "║" + harness::Desk(27));
    EXPECT_EQ(Attrs(11), AttrRun({{26, kDesk}, {27, kMessage}, {2, kShadow}, {25, kDesk}}));
    EXPECT_EQ(Row(12), harness::Desk(26) + "║" + Pad("", 25) + "║" + harness::Desk(27));
    // The cells add up as 26 + 16 + 8 + 3 + 2 + 25 = 80: the button starts at column 43, and its
    // own shadow is not there yet on its top row.
    EXPECT_EQ(
        Attrs(12),
        AttrRun(
            {{26, kDesk}, {16, kMessage}, {8, kMenu}, {3, kMessage}, {2, kShadow}, {25, kDesk}}));
    EXPECT_EQ(Row(13), harness::Desk(26) + "║ Zeile eins      Okay    ║" + harness::Desk(27));
    EXPECT_EQ(Attrs(13), OkayBarRow(AttrRun({{26, kDesk}, {16, kMessage}}),
                                    AttrRun({{1, kMessage}, {2, kShadow}, {25, kDesk}})));
    EXPECT_EQ(Row(15), harness::Desk(26) + "║" + Pad("", 25) + "║" + harness::Desk(27));
    // The button's shadow is shifted two columns right and one row down: for columns 43 to 50 it
    // covers 45 to 52, still inside the frame on column 53. The window's shadow on row 17 is
    // shifted the same way, to columns 29 to 55.
    EXPECT_EQ(
        Attrs(15),
        AttrRun(
            {{26, kDesk}, {18, kMessage}, {8, kShadow}, {1, kMessage}, {2, kShadow}, {25, kDesk}}));
    EXPECT_EQ(Row(16),
              harness::Desk(26) + "╚" + harness::Repeat("═", 25) + "╝" + harness::Desk(27));
    EXPECT_EQ(Row(17), harness::Desk(80));
    EXPECT_EQ(Attrs(17), AttrRun({{28, kDesk}, {27, kShadow}, {25, kDesk}}));
    EXPECT_EQ(Row(25), "      " + kHint + "     ");
    ASSERT_NE(WindowStack, nullptr);
    EXPECT_EQ(WindowStack->id, kMessageWindowId);
  });
  Key(kEnter);
  harness::Run([] { MessageBox(Str("Zeile eins"), Str(""), Str("")); });
  // Compared cell by cell, so that a failure names the column and row. Row 25 is left out here and
  // checked by its text below.
  for (int row = 1; row <= 24; ++row)
    for (int col = 1; col <= 80; ++col)
      ASSERT_EQ(devices::Console.cells[(row - 1) * 80 + col - 1], before[(row - 1) * 80 + col - 1])
          << col << "," << row;
  EXPECT_EQ(Row(25), Pad(""));
  EXPECT_EQ(WindowStack, nullptr);
}

TEST_F(PromptsTest, MessageBoxLinePlacements) {
  // A first line that stands alone moves down to row 13, level with the button's text; as soon as
  // another line is given it goes on row 12. The second and third lines keep rows 13 and 14 even
  // when the lines above them are empty.
  struct Case {
    const char *l1, *l2, *l3;
    const char* rows[3];  // what rows 12, 13 and 14 show
  } cases[] = {
      {"Zeile eins", "", "", {"", "Zeile eins", ""}},
      {"Zeile eins", "Zeile zwei", "", {"Zeile eins", "Zeile zwei", ""}},
      {"Zeile eins", "", "Zeile drei", {"Zeile eins", "", "Zeile drei"}},
      {"", "Zeile zwei", "", {"", "Zeile zwei", ""}},
      {"", "", "Zeile drei", {"", "", "Zeile drei"}},
      {"", "", "", {"", "", ""}},
  };
  for (const Case& c : cases) {
    harness::StartUI();
    std::vector<std::string> shown;
    harness::Do([&] {
      for (int row = 12; row <= 14; ++row) shown.push_back(harness::Text(28, row, 15));
    });
    Key(kEnter);
    harness::Run([&] { MessageBox(Str(c.l1), Str(c.l2), Str(c.l3)); });
    // With three empty lines the box is narrower and starts at column 32, so the columns read
    // above would take in desktop as well; that case runs without the comparison.
    if (c.l1[0] || c.l2[0] || c.l3[0]) {
      std::vector<std::string> expected;
      for (const char* text : c.rows) expected.push_back(Pad(std::string(" ") + text, 15));
      EXPECT_EQ(shown, expected) << c.l1 << "|" << c.l2 << "|" << c.l3;
    }
  }
}

TEST_F(PromptsTest, MessageBoxGeometryByWidth) {
  // The columns follow from the width W of the longest line, at most 60: text = left + 2, button =
  // text + W + 4, right = button + 10. For W = 41 that gives 11, 13, 58 and 68. An odd W takes its
  // extra column on the left: compared with W = 40 the left edge moves from 12 to 11 and the right
  // one stays at 68.
  struct Case {
    int length, width;
    int left, right, text, button;
  } cases[] = {
      {0, 0, 32, 48, 34, 38}, {40, 40, 12, 68, 14, 58}, {41, 41, 11, 68, 13, 58},
      {60, 60, 2, 78, 4, 68}, {75, 60, 2, 78, 4, 68},  // cut to 60
  };
  for (const Case& c : cases) {
    harness::StartUI();
    std::string line;
    // Running letters show where a long line is cut: of 75 characters the last one shown is the
    // 60th, an 'h'.
    for (int i = 0; i < c.length; ++i) line += static_cast<char>('a' + i % 26);
    std::string top, text;
    bool buttonThere = false;
    harness::Do([&] {
      top = Row(10);
      text = harness::Text(1, 13, c.text - 1 + c.width);
      const std::vector<std::uint8_t> row = Attrs(13);
      buttonThere = OkayShownAt(c.button, 12) &&
                    std::vector<std::uint8_t>(row.begin() + c.button - 1,
                                              row.begin() + c.button + 9) == OkayBarRow({}, {});
    });
    Key(kEnter);
    harness::Run([&] { MessageBox(Str(line), Str(""), Str("")); });
    EXPECT_EQ(top, harness::Desk(c.left - 1) + "╔" + harness::Repeat("═", c.right - c.left - 1) +
                       "╗" + harness::Desk(80 - c.right))
        << c.length;
    std::string shownText = line.substr(0, static_cast<std::size_t>(c.width));
    EXPECT_EQ(text, harness::Desk(c.left - 1) + "║" + Pad("", c.text - c.left - 1) + shownText)
        << c.length;
    EXPECT_TRUE(buttonThere) << c.length;
  }
}

TEST_F(PromptsTest, MessageBoxPutsBackTheSlotsAndShadowFlagAndLeavesItsColours) {
  for (bool shadow : {false, true}) {
    harness::StartUI();
    ShadowFlag = shadow;
    // Colour 14 on background 4 is attribute 0x4E, so finding 0x1F afterwards shows that the box
    // set its own colours and did not bring back the caller's.
    devices::TextColor(14);
    devices::TextBackground(4);
    Key(kEnter);
    harness::Run([] { MessageBox(Str("Fehler beim Lesen"), Str("A:\\T3.EXE"), Str("")); });
    EXPECT_EQ(ShadowFlag, shadow);
    EXPECT_EQ(WindowBack, 3);
    EXPECT_EQ(WindowFore, 0);
    EXPECT_EQ(MessageBack, 1);
    EXPECT_EQ(MessageFore, 15);
    EXPECT_EQ(devices::Console.attribute, kMessage) << "the message colours stay in force";
  }
}

// F1 inside a prompt while the current directory holds no help: the viewer's message box
// opens over the prompt. Closing it gives back the prompt row for row, and the prompt still
// works; closing the prompt then gives back what was there before it.
int CountWindows(std::int16_t id) {
  int n = 0;
  for (const SavedScreen* w = WindowStack; w; w = w->next) n += w->id == id;
  return n;
}

const char* const kHelpMissing = "Hilfedatei HELP.HIX nicht gefunden.";

TEST_F(PromptsTest, TheHelpsMessageInsideAMessageBoxGivesTheBoxBack) {
  PushStatus(Str("Kopiere Dateien"));
  devices::ScreenBuffer before = harness::Snapshot(), prompt;
  harness::Do([&] { prompt = harness::Snapshot(); });
  Extended(harness::kF1);
  harness::Do([] {
    // Column 14 is where the text of a box 40 characters wide starts, so a longer line than this
    // one of 35 sets the width.
    EXPECT_EQ(harness::Text(14, 12, 35), kHelpMissing);
    EXPECT_EQ(CountWindows(kMessageWindowId), 2);
  });
  Key(kEnter);
  harness::Do([&] {
    harness::ExpectScreen(prompt, "the outer box after the help's message");
    EXPECT_EQ(CountWindows(kMessageWindowId), 1);
    // Both boxes use the one menu OkMenuId, so after the inner box is done with it the menu has to
    // be shown again for the outer one.
    ASSERT_NE(FindMenu(OkMenuId), nullptr);
    EXPECT_TRUE(FindMenu(OkMenuId)->shown);
  });
  Key(kEnter);
  harness::RunResult r = harness::Run(
      [] { MessageBox(Str("Bitte die Diskette \"Disk 2\" einlegen"), Str(""), Str("A:")); });
  EXPECT_FALSE(r.exhausted);
  harness::ExpectScreen(before, "after the outer box");
  EXPECT_EQ(WindowStack, nullptr);
  EXPECT_FALSE(FindMenu(OkMenuId)->shown);
}

TEST_F(PromptsTest, TheHelpsMessageInsideAnOkayPromptGivesThePromptBack) {
  PushStatus(Str("Kopiere Dateien"));
  devices::ScreenBuffer before = harness::Snapshot(), prompt;
  harness::Do([&] { prompt = harness::Snapshot(); });
  Extended(harness::kF1);
  harness::Do([] { EXPECT_EQ(harness::Text(14, 12, 35), kHelpMissing); });
  Key(kEnter);
  harness::Do([&] { harness::ExpectScreen(prompt, "the prompt after the help's message"); });
  // The prompt still works: Okay flashes on the top row and comes back, N does nothing.
  Mouse(10, 1, 1);
  Mouse(10, 1, 0);
  harness::Type("n");
  harness::Do([&] { harness::ExpectScreen(prompt, "the prompt after a click and N"); });
  Key('o');
  harness::RunResult r = harness::Run([] { WaitForOkay(61, 19); });
  EXPECT_FALSE(r.exhausted);
  harness::ExpectScreen(before, "after the prompt");
  EXPECT_FALSE(FindMenu(OkMenuId)->shown);
  EXPECT_EQ(WindowStack, nullptr);
}

// Prompts opened while others wait, three deep, the Okay button shown by three of them at
// once: each one that closes leaves the screen as it was just before it opened.
TEST_F(PromptsTest, PromptsNestToAnyDepth) {
  PushStatus(Str("Kopiere Dateien"));
  devices::ScreenBuffer before = harness::Snapshot();
  devices::ScreenBuffer underB, underOkay, underC;
  // Each of these steps runs while the prompt opened by the step before it waits, so the calls
  // nest: A, B, the Okay prompt, C. A step compares its snapshot once its own prompt has returned,
  // when those opened inside it are gone already.
  harness::Do([&] {
    underB = harness::Snapshot();
    MessageBox(Str("Zweite Meldung"), Str(""), Str(""));
    harness::ExpectScreen(underB, "after box B");
  });
  harness::Do([&] {
    underOkay = harness::Snapshot();
    WaitForOkay(3, 3);
    harness::ExpectScreen(underOkay, "after the Okay prompt");
  });
  harness::Do([&] {
    underC = harness::Snapshot();
    MessageBox(Str(std::string(60, 'x')), Str("Dritte"), Str(""));
    harness::ExpectScreen(underC, "after box C");
  });
  // One Enter for each open prompt, innermost first: C, the Okay prompt, B and then A.
  for (int i = 0; i < 4; ++i) Key(kEnter);
  harness::RunResult r = harness::Run([] { MessageBox(Str("Erste Meldung"), Str(""), Str("")); });
  EXPECT_FALSE(r.exhausted);
  harness::ExpectScreen(before, "after box A");
  EXPECT_EQ(WindowStack, nullptr);
  EXPECT_FALSE(FindMenu(OkMenuId)->shown);
}

// A box closes its own window, not an older one of the same id that its caller opened.
TEST_F(PromptsTest, AMessageBoxLeavesAnOlderWindowOfItsIdOpen) {
  PushStatus(Str("Kopiere Dateien"));
  OpenWindow(kMessageWindowId, 2, 2, 30, 8, kSingleFrame);
  // The count at the end shows that one window closed; this screen shows that it was the box's own
  // and not the older one.
  devices::ScreenBuffer withWindow = harness::Snapshot();
  Key(kEnter);
  harness::Run([] { MessageBox(Str("Meldung"), Str(""), Str("")); });
  harness::ExpectScreen(withWindow, "after the box");
  EXPECT_EQ(CountWindows(kMessageWindowId), 1);
}

}  // namespace
