/*
 * Checks how menus are built, stored, drawn and taken away again, by comparing records, screen
 * characters and colour attributes with expected values. The fixture starts the text UI first,
 * which leaves the two built-in menus on MenuList. A typical test then creates a menu by id, adds
 * items, shows it at a column and row, and compares whole rows with what should stand there. Tests
 * that hide a menu compare the screen with a copy taken earlier. Loops that reuse an id restart
 * the UI or dispose of the menus between passes, because a lookup stops at the first record with
 * that id.
 */
#include "textui/menus.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/heap.h"
#include "devices/io_status.h"
#include "devices/mouse.h"
#include "tests/harness/harness.h"
#include "textui/screen.h"

namespace {

using harness::AttrRun;
using harness::Attrs;
using harness::Pad;
using harness::Row;
using namespace textui;

// An attribute byte holds the background colour in its high four bits and the foreground in its
// low four, so 0x74 is colour 4 on colour 7.
constexpr std::uint8_t kDesk = 0x71;    // fill character, blue on light grey
constexpr std::uint8_t kMenu = 0x70;    // frame and item text, black on light grey
constexpr std::uint8_t kHot = 0x74;     // hotkey, red on light grey
constexpr std::uint8_t kShadow = 0x08;  // dark grey on black

// Gives one byte per character, so hotkey positions and menu widths count characters: "ä" becomes
// the single byte 0x84 instead of two UTF-8 bytes.
devices::String Str(std::string_view utf8) {
  return devices::FromUtf8(utf8);
}

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::StartUI(); }
  // Returned by value, so drawing done later does not alter the copy a test compares against.
  devices::ScreenBuffer Snapshot() { return devices::Console.cells; }
};

// Hotkey positions count from 1, and 0 means no hotkey. In " Okay " position 5 is the "y", stored
// as "Y", while position 6 is a blank and so gives no hotkey and a stored position of 0. The "ä"
// case shows that a letter outside ASCII keeps its lower-case code.
TEST_F(MenusTest, HotkeyRuleAndTextCut) {
  struct Case {
    const char* text;
    std::uint8_t pos;
    std::uint8_t hotkey, hotkeyPos;
  } cases[] = {
      {" Okay ", 2, 'O', 2}, {" Okay ", 5, 'Y', 5},   {" Okay ", 6, 0, 0},  {" Okay ", 0, 0, 0},
      {" okay ", 2, 'O', 2}, {" 3 Drei ", 2, '3', 2}, {" äh ", 2, 0x84, 2}, {"", 1, 0, 0},
  };
  for (const Case& c : cases) {
    CreateMenu(7, kSingleFrame);
    AddMenuItem(7, 1, Str(c.text), c.pos);
    const MenuItem* item = MenuItemAt(*FindMenu(7), 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->hotkey, c.hotkey) << c.text << " at " << int(c.pos);
    EXPECT_EQ(item->hotkeyPos, c.hotkeyPos) << c.text << " at " << int(c.pos);
    // Without this the next pass would append a second menu 7, and FindMenu would still return the
    // first one with the previous case's item.
    DisposeMenus();
  }

  CreateMenu(7, kSingleFrame);
  // Text is cut to 30 characters before the hotkey is looked up, so position 35 of the 40 finds
  // nothing. The cut length also sets the menu's width.
  AddMenuItem(7, 1, Str(std::string(40, 'x')), 35);
  AddMenuItem(7, 2, Str(" kurz "), 2);
  const Menu& menu = *FindMenu(7);
  EXPECT_EQ(MenuItemAt(menu, 1)->text.size(), 30u);
  EXPECT_EQ(MenuItemAt(menu, 1)->hotkeyPos, 0) << "position beyond the cut text";
  EXPECT_EQ(menu.width, 30);
  EXPECT_EQ(menu.itemCount, 2);
  EXPECT_EQ(MenuItemAt(menu, 2)->value, 2);
  EXPECT_EQ(MenuItemAt(menu, 3), nullptr);
}

// Styles below 1 are stored as 1 and those above 3 as 3; the cases include both ends of the signed
// byte.
TEST_F(MenusTest, CreateMenuClampsTheStyleAndCopiesTheColours) {
  struct Case {
    std::int8_t style, stored;
  } cases[] = {{-128, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {127, 3}};
  for (const Case& c : cases) {
    CreateMenu(5, c.style);
    EXPECT_EQ(FindMenu(5)->style, c.stored) << int(c.style);
    DisposeMenus();
  }

  // The bar colour is changed for the creation and put back before the checks, so a menu that read
  // the global when needed would show 2 here instead of 5.
  MenuBarBack = 5;
  CreateMenu(5, kSingleFrame);
  MenuBarBack = 2;
  const Menu& menu = *FindMenu(5);
  EXPECT_EQ(menu.backColour, 7);
  EXPECT_EQ(menu.frameColour, 0);
  EXPECT_EQ(menu.textColour, 0);
  EXPECT_EQ(menu.barBackColour, 5) << "the colours in force at creation stay";
  EXPECT_EQ(menu.barTextColour, 0);
  EXPECT_EQ(menu.hotkeyColour, 4);
  EXPECT_EQ(menu.selection, 1);
  EXPECT_FALSE(menu.shown);
}

// New menus go to the end of the list and lookups run from its head. The second menu 5 therefore
// sits behind the first, and the item added by id lands in the first.
TEST_F(MenusTest, ASecondMenuWithTheSameIdIsNeverFound) {
  CreateMenu(5, kSingleFrame);
  CreateMenu(5, 3);
  AddMenuItem(5, 1, Str(" A "), 2);
  Menu* first = FindMenu(5);
  EXPECT_EQ(first->style, 2);
  EXPECT_EQ(first->itemCount, 1);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->id, 5);
  EXPECT_EQ(first->next->itemCount, 0);
}

// The menu is looked up before memory is taken for the item, so an unknown id leaves the free heap
// unchanged.
TEST_F(MenusTest, AddMenuItemToAnUnknownMenuAllocatesNothing) {
  std::uint32_t before = devices::MaxAvail();
  AddMenuItem(999, 1, Str(" A "), 2);
  EXPECT_EQ(devices::MaxAvail(), before);
}

// The order matters because the menus are reached by walking the list from its head: Okay first,
// then Yes/No, then the end. In the Yes/No menu "Nein" is the first item, where a new menu's
// selection of 1 puts the bar.
TEST_F(MenusTest, BuiltInMenusInStartUpOrder) {
  ASSERT_NE(MenuList, nullptr);
  const Menu& ok = *MenuList;
  EXPECT_EQ(ok.id, OkMenuId);
  EXPECT_EQ(ok.style, 1);
  EXPECT_EQ(ok.itemCount, 1);
  EXPECT_EQ(ok.width, 6);
  EXPECT_EQ(ToUtf8(MenuItemAt(ok, 1)->text), " Okay ");
  EXPECT_EQ(MenuItemAt(ok, 1)->value, 1);
  EXPECT_EQ(MenuItemAt(ok, 1)->hotkey, 'O');

  ASSERT_NE(ok.next, nullptr);
  const Menu& yesNo = *ok.next;
  EXPECT_EQ(yesNo.id, YesNoMenuId);
  EXPECT_EQ(yesNo.style, 2);
  EXPECT_EQ(yesNo.itemCount, 2);
  EXPECT_EQ(yesNo.width, 6);
  EXPECT_EQ(ToUtf8(MenuItemAt(yesNo, 1)->text), " Nein ");
  EXPECT_EQ(MenuItemAt(yesNo, 1)->hotkey, 'N');
  EXPECT_EQ(ToUtf8(MenuItemAt(yesNo, 2)->text), " Ja ");
  EXPECT_EQ(MenuItemAt(yesNo, 2)->value, 2);
  EXPECT_EQ(MenuItemAt(yesNo, 2)->hotkey, 'J');
  EXPECT_EQ(yesNo.next, nullptr);
}

TEST_F(MenusTest, MonochromeMenusTakeTheMonochromeSlots) {
  // Replaces the colour start made by SetUp; the built-in menus are created anew and take their
  // colours from the monochrome display.
  harness::StartUI({.hercules = true});
  const Menu& ok = *FindMenu(OkMenuId);
  EXPECT_EQ(ok.backColour, 0);
  EXPECT_EQ(ok.frameColour, 7);
  EXPECT_EQ(ok.textColour, 7);
  EXPECT_EQ(ok.barBackColour, 7);
  EXPECT_EQ(ok.barTextColour, 0);
  EXPECT_EQ(ok.hotkeyColour, 15);
}

TEST_F(MenusTest, InitMenusDropsTheIOStatusAndStartsAfresh) {
  // Measured while the built-in menus exist. InitMenus frees those and menu 100, then creates the
  // built-in pair again, so the free memory must come back to this same figure.
  std::uint32_t before = devices::MaxAvail();
  CreateMenu(100, kSingleFrame);
  AddMenuItem(100, 1, Str(" A "), 2);
  devices::SetIOStatus(devices::kFileNotFound);
  InitMenus();
  EXPECT_FALSE(devices::IOStatusPending());
  EXPECT_EQ(FindMenu(100), nullptr);
  EXPECT_EQ(MenuList->id, OkMenuId);
  EXPECT_EQ(MenuList->next->id, YesNoMenuId);
  EXPECT_EQ(devices::MaxAvail(), before) << "the old records went back to the heap";

  DisposeMenus();
  EXPECT_EQ(MenuList, nullptr);
}

// When a record does not fit, the program ends with status 1 and a message on the screen. The heap
// is left one byte too small for the record, which tests the exact limit.
TEST_F(MenusTest, CreatingRecordsGoesThroughTheMemoryGuard) {
  struct Case {
    const char* what;
    std::uint32_t leftOver;
    // The item case adds to the built-in Okay menu, so that no menu record has to be allocated
    // first and the item itself is what fails.
    void (*create)();
  } cases[] = {
      {"menu", sizeof(Menu) - 1, [] { CreateMenu(100, kSingleFrame); }},
      {"item", sizeof(MenuItem) - 1, [] { AddMenuItem(OkMenuId, 2, devices::String(" B "), 2); }},
  };
  for (const Case& c : cases) {
    harness::StartUI();
    // Bytes in use are the 16 MiB heap less what is still free. The new budget is that plus
    // leftOver, so the start-up records still fit.
    std::uint32_t used = (16u << 20) - devices::MaxAvail();
    devices::SetHeapBudget(used + c.leftOver);
    harness::RunResult r = harness::Run(c.create);
    EXPECT_TRUE(r.ended) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(harness::Screen().find("Speicherüberlauf - Programm angehalten"), std::string::npos)
        << c.what;
  }
}

// The text is 6 wide, so the box covers columns 61 to 68 and rows 19 to 21. Its shadow is shifted
// two columns right and one row down: columns 69 and 70 beside rows 20 and 21, and columns 63 to
// 70 on row 22. A shadow changes attributes but leaves the characters, which is why row 22 still
// reads as plain desk. Style 1 draws its frame with blanks.
TEST_F(MenusTest, OkayMenuAt61x19IsDrawnShadowedAndRestored) {
  devices::ScreenBuffer before = Snapshot();
  std::uint8_t attrBefore = devices::Console.attribute;
  ShowMenu(OkMenuId, 61, 19, false);

  EXPECT_EQ(Row(18), harness::Desk(80));
  EXPECT_EQ(Attrs(18), AttrRun({{80, kDesk}}));
  EXPECT_EQ(Row(19), harness::Desk(60) + "        " + harness::Desk(12));
  EXPECT_EQ(Attrs(19), AttrRun({{60, kDesk}, {8, kMenu}, {12, kDesk}}));
  EXPECT_EQ(Row(20), harness::Desk(60) + "  Okay  " + harness::Desk(12));
  EXPECT_EQ(Attrs(20),
            AttrRun({{60, kDesk}, {2, kMenu}, {1, kHot}, {5, kMenu}, {2, kShadow}, {10, kDesk}}));
  EXPECT_EQ(Row(21), harness::Desk(60) + "        " + harness::Desk(12));
  EXPECT_EQ(Attrs(21), AttrRun({{60, kDesk}, {8, kMenu}, {2, kShadow}, {10, kDesk}}));
  EXPECT_EQ(Row(22), harness::Desk(80));
  EXPECT_EQ(Attrs(22), AttrRun({{62, kDesk}, {8, kShadow}, {10, kDesk}}));
  EXPECT_EQ(Row(23), harness::Desk(80));
  EXPECT_EQ(Attrs(23), AttrRun({{80, kDesk}}));

  const Menu& ok = *FindMenu(OkMenuId);
  EXPECT_TRUE(ok.shown);
  EXPECT_FALSE(ok.closeBox);
  EXPECT_EQ(ok.col, 61);
  EXPECT_EQ(ok.row, 19);
  // The saved area starts at the box's top left corner: column 61 of row 19 is cell 18 * 80 + 60
  // of the screen buffer.
  EXPECT_EQ(ok.saved[0][0], before[18 * 80 + 60]);
  EXPECT_EQ(devices::Console.attribute, attrBefore) << "the text colours are left alone";
  // Column 81 lies past the last of the 80 columns, so the cursor is parked off the text.
  EXPECT_EQ(devices::WhereX(), 81);
  EXPECT_EQ(devices::WhereY(), 25);
  EXPECT_TRUE(devices::MouseVisible);

  HideMenu(OkMenuId);
  EXPECT_FALSE(ok.shown);
  EXPECT_EQ(devices::Console.cells, before);
  EXPECT_TRUE(devices::MouseVisible);
}

// The first text has 14 characters and the second 11, so the second gets three blanks. The hotkey
// at position 3 is the first "b" of " Abbrechen ", which puts its colour one cell further right
// than in the row above.
TEST_F(MenusTest, ItemsArePaddedToTheWidestAndDrawnInTheirFrame) {
  CreateMenu(100, 3);
  AddMenuItem(100, 1, Str(" Installieren "), 2);
  AddMenuItem(100, 2, Str(" Abbrechen "), 3);
  ShowMenu(100, 10, 4, false);
  EXPECT_EQ(Row(4), harness::Desk(9) + "╔" + harness::Repeat("═", 14) + "╗" + harness::Desk(55));
  EXPECT_EQ(Row(5), harness::Desk(9) + "║ Installieren ║" + harness::Desk(55));
  EXPECT_EQ(Attrs(5),
            AttrRun({{9, kDesk}, {2, kMenu}, {1, kHot}, {13, kMenu}, {2, kShadow}, {53, kDesk}}));
  EXPECT_EQ(Row(6), harness::Desk(9) + "║ Abbrechen    ║" + harness::Desk(55));
  EXPECT_EQ(Attrs(6),
            AttrRun({{9, kDesk}, {3, kMenu}, {1, kHot}, {12, kMenu}, {2, kShadow}, {53, kDesk}}));
  EXPECT_EQ(Row(7), harness::Desk(9) + "╚" + harness::Repeat("═", 14) + "╝" + harness::Desk(55));
  EXPECT_EQ(Attrs(8), AttrRun({{11, kDesk}, {16, kShadow}, {53, kDesk}}));
  EXPECT_EQ(ToUtf8(MenuItemAt(*FindMenu(100), 2)->text), " Abbrechen    ")
      << "the padding stays in the item";
}

// The close box takes the place of part of the top edge and does not widen it: five cells up to
// the "]", ten of line and the corner make the 16 cells of a width 14 menu. It keeps the frame
// colour.
TEST_F(MenusTest, CloseBoxOnTheTopEdgeOfAWidth14Menu) {
  CreateMenu(100, kSingleFrame);
  AddMenuItem(100, 1, Str(" Laufwerk C:  "), 2);
  ASSERT_EQ(FindMenu(100)->width, 14);
  ShowMenu(100, 53, 18, true);
  EXPECT_EQ(Row(18),
            harness::Desk(52) + "┌─[■]" + harness::Repeat("─", 10) + "┐" + harness::Desk(12));
  EXPECT_EQ(Attrs(18), AttrRun({{52, kDesk}, {16, kMenu}, {12, kDesk}}));
  EXPECT_EQ(Row(19), harness::Desk(52) + "│ Laufwerk C:  │" + harness::Desk(12));
  EXPECT_TRUE(FindMenu(100)->closeBox);
}

// The top edge with a close box needs six cells, which a text of width 4 just fills. At width 0
// the frame and shadow span four columns and at width 1 five, so hiding must restore the cells
// beyond them too.
TEST_F(MenusTest, CloseBoxTopEdgeOfNarrowMenusIsSixCellsAndComesBackOnHide) {
  // Widths 0 and 1 make the top edge reach past the saved columns of the frame and shadow.
  struct Case {
    const char* text;
    std::string top, item;
  } cases[] = {
      {"", "┌─[■]┐", "││"},         {"J", "┌─[■]┐", "│J│"},          {" J ", "┌─[■]┐", "│ J │"},
      {" Ja ", "┌─[■]┐", "│ Ja │"}, {" Jaa ", "┌─[■]─┐", "│ Jaa │"},
  };
  for (const Case& c : cases) {
    harness::StartUI();
    devices::ScreenBuffer before = Snapshot();
    CreateMenu(100, kSingleFrame);
    AddMenuItem(100, 1, Str(c.text), 0);
    ShowMenu(100, 20, 5, true);
    EXPECT_EQ(Row(5), harness::Desk(19) + c.top + harness::Desk(61 - harness::Width(c.top)))
        << "\"" << c.text << "\"";
    EXPECT_EQ(harness::Text(20, 6, harness::Width(c.item)), c.item) << "\"" << c.text << "\"";
    HideMenu(100);
    EXPECT_EQ(devices::Console.cells, before) << "\"" << c.text << "\"";
  }
}

// With no items ShowMenu leaves the shown flag false, so the HideMenu that follows has nothing to
// restore. The mouse pointer is still switched on, unlike with an unknown id.
TEST_F(MenusTest, AMenuWithoutItemsDrawsNothing) {
  devices::ScreenBuffer before = Snapshot();
  CreateMenu(100, kSingleFrame);
  ShowMenu(100, 10, 5, true);
  EXPECT_EQ(devices::Console.cells, before);
  EXPECT_FALSE(FindMenu(100)->shown);
  EXPECT_TRUE(devices::MouseVisible);
  HideMenu(100);
  EXPECT_EQ(devices::Console.cells, before);
}

TEST_F(MenusTest, UnknownIdsChangeNothing) {
  devices::ScreenBuffer before = Snapshot();
  ShowMenu(999, 10, 5, false);
  HideMenu(999);
  EXPECT_EQ(devices::Console.cells, before);
  EXPECT_FALSE(devices::MouseVisible) << "left hidden until the next drawing operation";
}

// A menu has one saved area. The second ShowMenu overwrites the saved desk with the picture of the
// menu, so hiding brings that picture back.
TEST_F(MenusTest, ShowingAShownMenuAgainSavesTheMenuItself) {
  ShowMenu(OkMenuId, 61, 19, false);
  devices::ScreenBuffer shown = Snapshot();
  ShowMenu(OkMenuId, 61, 19, false);
  HideMenu(OkMenuId);
  EXPECT_EQ(devices::Console.cells, shown);
}

// A menu of more than 20 items shows its first 20 inside a complete frame with its shadow;
// nothing is written below that, and hiding it brings back exactly what was there. The count
// goes on past a byte's 255.
TEST_F(MenusTest, MoreThanTwentyItemsShowTheFirstTwenty) {
  for (int count : {25, 256}) {
    SCOPED_TRACE(count);
    harness::StartUI();
    CreateMenu(100, kSingleFrame);
    // Adding 100 keeps the numbers at three digits for both counts, 101 up to 356, so the item
    // width is 11 in either pass.
    for (int i = 1; i <= count; ++i)
      AddMenuItem(100, static_cast<std::int16_t>(i), Str(" Punkt " + std::to_string(100 + i) + " "),
                  2);
    devices::ScreenBuffer before = Snapshot();
    ShowMenu(100, 1, 1, false);

    // The 20 items fill rows 2 to 21, the bottom edge is row 22 and the shadow row 23. Row 24 must
    // be untouched desk, and row 25 the blank status row.
    const int w = 11;
    EXPECT_EQ(Row(1), "┌" + harness::Repeat("─", w) + "┐" + Pad("", 67));
    EXPECT_EQ(Row(2), "│ Punkt 101 │" + harness::Desk(67));
    EXPECT_EQ(Row(21), "│ Punkt 120 │" + harness::Desk(67));
    EXPECT_EQ(Attrs(21), AttrRun({{2, kMenu}, {1, kHot}, {10, kMenu}, {2, kShadow}, {65, kDesk}}));
    EXPECT_EQ(Row(22), "└" + harness::Repeat("─", w) + "┘" + harness::Desk(67));
    EXPECT_EQ(Attrs(22), AttrRun({{13, kMenu}, {2, kShadow}, {65, kDesk}}));
    EXPECT_EQ(Row(23), harness::Desk(80));
    EXPECT_EQ(Attrs(23), AttrRun({{2, kDesk}, {13, kShadow}, {65, kDesk}}));
    EXPECT_EQ(Row(24), harness::Desk(80));
    EXPECT_EQ(Attrs(24), AttrRun({{80, kDesk}}));
    EXPECT_EQ(Row(25), Pad(""));
    EXPECT_EQ(FindMenu(100)->itemCount, count);
    EXPECT_EQ(ShownItems(*FindMenu(100)), 20);

    HideMenu(100);
    EXPECT_EQ(devices::Console.cells, before);
  }
}

// A menu whose saved area runs off the screen is cut at the screen's edge: nothing wraps into
// the next row or scrolls, and hiding it restores the screen.
TEST_F(MenusTest, AMenuRunningOffTheScreenIsCutAtItsEdge) {
  CreateMenu(100, kSingleFrame);
  AddMenuItem(100, 1, Str(" Erster "), 2);
  AddMenuItem(100, 2, Str(" Zweiter "), 2);
  devices::ScreenBuffer before = Snapshot();

  // The wider text has 9 characters, so the box is 11 columns by 4 rows, and the shadow adds two
  // columns and one row. Row 25 is the critical one: text running past its last cell would
  // normally scroll the screen.
  ShowMenu(100, 75, 23, true);  // needs columns 75..87 and rows 23..27
  EXPECT_EQ(Row(22), harness::Desk(80));
  EXPECT_EQ(Row(23), harness::Desk(74) + "┌─[■]─");
  EXPECT_EQ(Attrs(23), AttrRun({{74, kDesk}, {6, kMenu}}));
  EXPECT_EQ(Row(24), harness::Desk(74) + "│ Erst");
  EXPECT_EQ(Attrs(24), AttrRun({{74, kDesk}, {2, kMenu}, {1, kHot}, {3, kMenu}}));
  EXPECT_EQ(Row(25), Pad("", 74) + "│ Zwei");
  EXPECT_EQ(Attrs(25), AttrRun({{74, kDesk}, {2, kMenu}, {1, kHot}, {3, kMenu}}));
  EXPECT_EQ(Row(1), Pad("")) << "nothing wrapped or scrolled";
  EXPECT_EQ(devices::WhereX(), 81);
  EXPECT_EQ(devices::WhereY(), 25);
  HideMenu(100);
  EXPECT_EQ(devices::Console.cells, before);

  // The left and top edges are lost, so item text begins in column 1 and the first item is on row
  // 1. The shadow keeps its offset from the real corner, which puts its lower part on row 4 from
  // column 2 to 12.
  ShowMenu(100, 0, 0, false);  // column 0 and row 0 lie outside the screen
  EXPECT_EQ(Row(1), " Erster  │" + Pad("", 70));
  EXPECT_EQ(Attrs(1), AttrRun({{1, kMenu}, {1, kHot}, {8, kMenu}, {2, kShadow}, {68, kDesk}}));
  EXPECT_EQ(Row(2), " Zweiter │" + harness::Desk(70));
  EXPECT_EQ(Row(3), harness::Repeat("─", 9) + "┘" + harness::Desk(70));
  EXPECT_EQ(Attrs(4), AttrRun({{1, kDesk}, {11, kShadow}, {68, kDesk}}));
  HideMenu(100);
  EXPECT_EQ(devices::Console.cells, before);
}

}  // namespace
