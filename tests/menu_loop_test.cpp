#include "textui/menu_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/mouse.h"
#include "devices/mouse_driver.h"
#include "devices/scan_codes.h"
#include "tests/harness/harness.h"
#include "textui/key_queue.h"
#include "textui/menus.h"
#include "textui/screen.h"

namespace {

using harness::AttrRun;
using harness::Attrs;
using harness::Extended;
using harness::kDown;
using harness::kEnter;
using harness::kEsc;
using harness::Key;
using harness::kLeft;
using harness::kRight;
using harness::kUp;
using harness::Mouse;
using harness::Row;
using namespace textui;
namespace scan = devices::scan;

constexpr std::uint8_t kDesk = 0x71, kMenu = 0x70, kHot = 0x74, kShadow = 0x08;
constexpr std::uint8_t kBar = 0x20, kBarHot = 0x24;  // black and red on green
constexpr std::int16_t kMenuId = 100;
// The test menu: frame on columns 20..27 and rows 5..9, items on rows 6..8, columns 21..26.
constexpr int kCol = 20, kRow = 5;

devices::String Str(std::string_view utf8) {
  return devices::FromUtf8(utf8);
}

// Attributes of an item row of the test menu, with or without the bar.
std::vector<std::uint8_t> ItemRowAttrs(bool bar) {
  return AttrRun({{19, kDesk},
                  {1, kMenu},
                  {1, bar ? kBar : kMenu},
                  {1, bar ? kBarHot : kHot},
                  {4, bar ? kBar : kMenu},
                  {1, kMenu},
                  {2, kShadow},
                  {51, kDesk}});
}

class MenuLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWithTheMenu(); }
  // A fresh machine with the test menu: for each test, and for each case of a table.
  void StartWithTheMenu() {
    harness::StartUI();
    CreateMenu(kMenuId, kSingleFrame);
    AddMenuItem(kMenuId, 10, Str(" Eins "), 2);
    AddMenuItem(kMenuId, 20, Str(" Zwei "), 2);
    AddMenuItem(kMenuId, 30, Str(" Drei "), 2);
  }
  Menu& TheMenu() { return *FindMenu(kMenuId); }
  void Show(bool closeBox = false) {
    ShowMenu(kMenuId, kCol, kRow, closeBox);
    shownScreen = devices::Console.cells;
  }
  std::int16_t Select(std::int16_t id = kMenuId) {
    std::int16_t result = -99;
    harness::Run([&] { result = SelectFromMenu(id); });
    return result;
  }
  // The bar stands on item n (1..3) and nowhere else; the characters are as ShowMenu drew them.
  void ExpectBarOn(int n) {
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(Attrs(kRow + i), ItemRowAttrs(i == n)) << "item " << i;
    }
    for (int i = 0; i < devices::kCells; ++i)
      ASSERT_EQ(devices::Console.cells[i].character, shownScreen[i].character) << "cell " << i;
  }
  devices::ScreenBuffer shownScreen{};
};

TEST_F(MenuLoopTest, EnterChoosesTheRememberedItemUnderTheBar) {
  TheMenu().selection = 2;
  Show();
  Key(kEnter);
  EXPECT_EQ(Select(), 20);
  ExpectBarOn(2);
  EXPECT_TRUE(TheMenu().shown);
  EXPECT_EQ(devices::WhereX(), 81);
  EXPECT_EQ(devices::WhereY(), 25);
  EXPECT_FALSE(devices::MouseVisible) << "left hidden for the caller's next screen routine";
}

// The item chosen is where the bar stands at the next choice, the menu hidden and shown again
// in between; showing it draws no bar of its own.
TEST_F(MenuLoopTest, TheNextChoiceStartsOnTheItemChosenBeforeHidingAndShowing) {
  Show();
  Extended(kDown);
  Key(kEnter);
  EXPECT_EQ(Select(), 20);
  HideMenu(kMenuId);
  Show();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Attrs(kRow + i), ItemRowAttrs(false)) << "item " << i;
  harness::Do([this] { ExpectBarOn(2); });
  Key(kEnter);
  EXPECT_EQ(Select(), 20);
}

TEST_F(MenuLoopTest, UpAndDownMoveTheBarAndWrap) {
  struct Case {
    std::vector<std::uint8_t> scans;
    int item;
  } cases[] = {
      {{kDown}, 2},
      {{kDown, kDown}, 3},
      {{kDown, kDown, kDown}, 1},  // Down on the last item
      {{kUp}, 3},                  // Up on the first
      {{kUp, kUp, kDown}, 3},
  };
  for (const Case& c : cases) {
    StartWithTheMenu();
    Show();
    for (std::uint8_t scan : c.scans) Extended(scan);
    Key(kEnter);
    EXPECT_EQ(Select(), c.item * 10) << c.scans.size() << " keys";
    EXPECT_EQ(TheMenu().selection, c.item);
    ExpectBarOn(c.item);
  }
}

TEST_F(MenuLoopTest, HotkeysChooseAtOnceInEitherCase) {
  struct Case {
    const char* typed;
    int item;
  } cases[] = {{"d", 3}, {"D", 3}, {"z", 2}, {"E", 1}};
  for (const Case& c : cases) {
    StartWithTheMenu();
    Show();
    harness::Type(c.typed);  // no Enter follows
    EXPECT_EQ(Select(), c.item * 10) << c.typed;
    EXPECT_EQ(TheMenu().selection, c.item) << c.typed;
    ExpectBarOn(c.item);
  }
}

TEST_F(MenuLoopTest, TheFirstOfTwoEqualHotkeysWinsAndDigitsAreHotkeys) {
  CreateMenu(200, kSingleFrame);
  AddMenuItem(200, 1, Str(" Alpha "), 2);
  AddMenuItem(200, 2, Str(" Anton "), 2);
  AddMenuItem(200, 3, Str(" 3 Drei "), 2);
  AddMenuItem(200, 4, Str(" ohne "), 0);
  ShowMenu(200, 40, 5, false);
  FindMenu(200)->selection = 2;
  harness::Type("a");
  EXPECT_EQ(Select(200), 1);
  harness::Type("3");
  EXPECT_EQ(Select(200), 3);
  // An item without a hotkey is not chosen by its first character, nor by a blank.
  harness::Type("o ");
  Key(kEnter);
  EXPECT_EQ(Select(200), 3);
}

TEST_F(MenuLoopTest, OtherKeysDoNothing) {
  Show();
  harness::Type("qx!");
  Key(9);  // Tab
  Extended(scan::kHome);
  Extended(scan::kEnd);
  Extended(scan::kPgUp);
  Extended(scan::F(2));
  Key(kEsc);  // no close box
  harness::Do([this] { ExpectBarOn(1); });
  Key(kEnter);
  EXPECT_EQ(Select(), 10);
  ExpectBarOn(1);
}

TEST_F(MenuLoopTest, EscWithACloseBoxLeavesWithNothing) {
  Show(true);
  Extended(kDown);
  Key(kEsc);
  EXPECT_EQ(Select(), 0);
  EXPECT_TRUE(TheMenu().shown);
  EXPECT_EQ(TheMenu().selection, 2);
}

TEST_F(MenuLoopTest, MenuBarKeysHideTheMenuAndWaitInTheQueue) {
  struct Case {
    const char* name;
    std::uint8_t scan;
    std::vector<std::uint8_t> handedBack;
  } cases[] = {
      {"Right", kRight, {0, kRight, kEnter}},
      {"Left", kLeft, {0, kLeft, kEnter}},
      {"Alt+X", scan::AltLetter('X'), {0, scan::AltLetter('X')}},
      {"Alt+A", scan::AltLetter('a'), {0, scan::AltLetter('A')}},
  };
  for (const Case& c : cases) {
    StartWithTheMenu();
    devices::ScreenBuffer before = devices::Console.cells;
    Show();
    Extended(kDown);
    // The key arrives with keys typed after it; those are dropped.
    harness::TypeAhead({{0, c.scan}, {'d', 0}, {0, kDown}, {kEnter, 0}});
    std::int16_t result = -99;
    std::vector<std::uint8_t> handedBack;
    harness::Run([&] {
      result = SelectFromMenu(kMenuId);
      harness::Backend().idlePolls = 0;  // reading the queue below is no wait
      while (KeyQueue.count > 0) handedBack.push_back(NextKey());
    });
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_EQ(handedBack, c.handedBack) << c.name;
    EXPECT_FALSE(TheMenu().shown) << c.name;
    EXPECT_EQ(devices::Console.cells, before) << c.name;
    EXPECT_EQ(TheMenu().selection, 2) << c.name;
  }
}

// A menu-bar key while the left button is held off the items ends the run as ever, and the
// loop waits for the release; the menu stays in sight, bar and all, until then, since its
// caller cannot show it again before.
TEST_F(MenuLoopTest, AMenuBarKeyWithTheButtonHeldKeepsTheMenuUntilTheRelease) {
  struct Case {
    const char* name;
    std::uint8_t scan;
    std::vector<std::uint8_t> handedBack;
  } cases[] = {
      {"Alt+P", scan::AltLetter('P'), {0, scan::AltLetter('P')}},
      {"Right", kRight, {0, kRight, kEnter}},
  };
  for (const Case& c : cases) {
    StartWithTheMenu();
    devices::ScreenBuffer before = devices::Console.cells;
    Show();
    bool returned = false, seenWaiting = false;
    Mouse(50, 15, 1);  // pressed outside the menu, not released
    Extended(kDown);
    Extended(c.scan);
    harness::Do([&] {
      EXPECT_FALSE(returned) << c.name;
      EXPECT_TRUE(TheMenu().shown) << c.name;
      ExpectBarOn(2);
      seenWaiting = true;
    });
    Mouse(50, 15, 0);
    std::int16_t result = -99;
    std::vector<std::uint8_t> handedBack;
    harness::Run([&] {
      result = SelectFromMenu(kMenuId);
      returned = true;
      harness::Backend().idlePolls = 0;  // reading the queue below is no wait
      while (KeyQueue.count > 0) handedBack.push_back(NextKey());
    });
    EXPECT_TRUE(seenWaiting) << c.name;
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_EQ(handedBack, c.handedBack) << c.name;
    EXPECT_FALSE(TheMenu().shown) << c.name;
    EXPECT_EQ(devices::Console.cells, before) << c.name;
    EXPECT_EQ(TheMenu().selection, 2) << c.name;
    EXPECT_FALSE(devices::MouseVisible) << c.name;
  }
}

TEST_F(MenuLoopTest, APushedDownArrowPreSelectsTheNextItem) {
  struct Case {
    std::uint8_t remembered;
    int item;
  } cases[] = {{1, 2}, {2, 3}, {3, 1}};
  for (const Case& c : cases) {
    StartWithTheMenu();
    TheMenu().selection = c.remembered;
    Show();
    PushKey(0, kDown);
    harness::Do([&] { ExpectBarOn(c.item); });  // before the user does anything
    Key(kEnter);
    EXPECT_EQ(Select(), c.item * 10) << int(c.remembered);
  }
}

TEST_F(MenuLoopTest, ALeftClickOnAnItemChoosesIt) {
  Show();
  harness::Click(26, 8);  // last text cell of " Drei "
  EXPECT_EQ(Select(), 30);
  ExpectBarOn(3);
  EXPECT_EQ(TheMenu().selection, 3);
  EXPECT_EQ(devices::WhereX(), 81);
  EXPECT_EQ(devices::WhereY(), 25);
  EXPECT_FALSE(devices::MouseVisible);
}

TEST_F(MenuLoopTest, TheLoopWaitsForTheButtonsRelease) {
  Show();
  bool chosenYet = false;
  Mouse(21, 7, 1);
  Mouse(60, 15, 1);  // still held, moved away
  harness::Do([&] {
    ExpectBarOn(2);
    chosenYet = true;
  });
  Mouse(60, 15, 0);
  EXPECT_EQ(Select(), 20);
  EXPECT_TRUE(chosenYet);
}

TEST_F(MenuLoopTest, ClicksOffTheItemsAndOtherButtonsDoNothing) {
  struct Case {
    const char* what;
    int column, row;
    std::uint8_t buttons;
  } cases[] = {
      {"left frame", 20, 7, 1},    {"right frame", 27, 7, 1},  {"top edge", 23, 5, 1},
      {"bottom edge", 23, 9, 1},   {"shadow", 28, 7, 1},       {"outside", 50, 15, 1},
      {"status row", 23, 25, 1},   {"right button", 23, 8, 2}, {"both buttons", 23, 8, 3},
      {"middle button", 23, 8, 4},
  };
  for (const Case& c : cases) {
    StartWithTheMenu();
    Show();
    Mouse(c.column, c.row, c.buttons);
    Mouse(c.column, c.row, 0);
    harness::Do([this] { ExpectBarOn(1); });
    Key(kEnter);
    EXPECT_EQ(Select(), 10) << c.what;
  }
}

TEST_F(MenuLoopTest, DraggingOntoAnItemChoosesIt) {
  Show();
  Mouse(50, 15, 1);  // pressed outside
  Mouse(50, 15, 1);
  Mouse(27, 7, 1);  // over the frame
  Mouse(24, 7, 1);  // onto " Zwei "
  Mouse(24, 7, 0);
  EXPECT_EQ(Select(), 20);
  ExpectBarOn(2);
}

TEST_F(MenuLoopTest, AClickChoosesWhileKeysAreTypedAhead) {
  Show();
  harness::Preload({{'q', 0}, {9, 0}});
  devices::DeliverMouse(24, 8, 1);
  Mouse(24, 8, 0);
  EXPECT_EQ(Select(), 30);
}

TEST_F(MenuLoopTest, AKeyReadInTheSamePassTakesPrecedence) {
  struct Case {
    const char* what;
    devices::Keystroke key;
    std::int16_t result;
  } cases[] = {{"Enter", {kEnter, 0}, 10}, {"hotkey", {'z', 0}, 20}};
  for (const Case& c : cases) {
    StartWithTheMenu();
    Show();
    harness::Preload({c.key});
    devices::DeliverMouse(24, 8, 1);  // on " Drei "
    Mouse(24, 8, 0);
    EXPECT_EQ(Select(), c.result) << c.what;
  }
}

TEST_F(MenuLoopTest, TheCloseBoxSquareLeavesWithNothing) {
  Show(true);
  harness::Click(24, 5);  // the "]" beside it does nothing
  Extended(kDown);
  harness::Click(23, 5);
  EXPECT_EQ(Select(), 0);
  EXPECT_TRUE(TheMenu().shown);
  EXPECT_EQ(TheMenu().selection, 2);
}

TEST_F(MenuLoopTest, ACloseBoxPositionWithoutACloseBoxIsJustTheFrame) {
  Show(false);
  harness::Click(23, 5);
  Key(kEnter);
  EXPECT_EQ(Select(), 10);
}

TEST_F(MenuLoopTest, AClickOnTheTopRowLeavesAtOnce) {
  Show();
  Extended(kDown);
  Mouse(70, 1, 1);  // no release follows: the loop does not wait for it
  EXPECT_EQ(Select(), 0);
  EXPECT_TRUE(TheMenu().shown);
  EXPECT_EQ(TheMenu().selection, 2);
  ExpectBarOn(2);
}

TEST_F(MenuLoopTest, AnItemOfValueMinusOneStartsTheLoopAgain) {
  CreateMenu(200, kSingleFrame);
  AddMenuItem(200, -1, Str(" Minus "), 2);
  AddMenuItem(200, 5, Str(" Fünf "), 2);
  ShowMenu(200, 40, 5, false);
  std::int16_t once = -99;
  Key(kEnter);
  harness::Run([&] { once = RunMenu(200); });
  EXPECT_EQ(once, -1);
  Key(kEnter);
  Extended(kDown);
  Key(kEnter);
  EXPECT_EQ(Select(200), 5);
}

TEST_F(MenuLoopTest, AMenuNotShownGivesNothingAtOnce) {
  std::int16_t unknown = -99, hidden = -99;
  harness::Run([&] {
    unknown = SelectFromMenu(999);
    hidden = SelectFromMenu(kMenuId);
  });
  EXPECT_EQ(unknown, 0);
  EXPECT_EQ(hidden, 0);
}

TEST_F(MenuLoopTest, AMenuOfEmptyItemsHasNoBarAndStillChooses) {
  CreateMenu(200, kSingleFrame);
  AddMenuItem(200, 7, Str(""), 0);
  AddMenuItem(200, 8, Str(""), 0);
  ShowMenu(200, 40, 5, false);
  devices::ScreenBuffer shown = devices::Console.cells;
  Extended(kDown);
  Key(kEnter);
  EXPECT_EQ(Select(200), 8);
  EXPECT_EQ(devices::Console.cells, shown);
}

// Of a menu with more than 20 items only the 20 on show take part: the bar wraps within them
// and never paints the frame, the shadow or the screen below.
TEST_F(MenuLoopTest, OnlyTheTwentyItemsOnShowTakePart) {
  CreateMenu(200, kSingleFrame);
  for (int i = 1; i <= 24; ++i)
    AddMenuItem(200, static_cast<std::int16_t>(i), Str(" Punkt " + std::to_string(100 + i) + " "),
                2);
  AddMenuItem(200, 25, Str(" Zuletzt "), 2);
  ShowMenu(200, 1, 1, false);
  devices::ScreenBuffer shown = devices::Console.cells;

  harness::Type("z");     // the 25th item's hotkey: not on show
  harness::Click(5, 22);  // the bottom edge, where item 21 would be
  Extended(kUp);
  Key(kEnter);
  EXPECT_EQ(Select(200), 20);
  EXPECT_EQ(
      Attrs(21),
      AttrRun(
          {{1, kMenu}, {1, kBar}, {1, kBarHot}, {9, kBar}, {1, kMenu}, {2, kShadow}, {65, kDesk}}));
  for (int row = 22; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      ASSERT_EQ(devices::Console.cells[(row - 1) * 80 + col - 1], shown[(row - 1) * 80 + col - 1])
          << col << "," << row;

  Extended(kDown);
  Key(kEnter);
  EXPECT_EQ(Select(200), 1) << "Down on the 20th wraps to the first";
  EXPECT_EQ(FindMenu(200)->selection, 1);
}

}  // namespace
