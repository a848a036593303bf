#include "textui/menus.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "devices/heap.h"
#include "devices/io_status.h"
#include "devices/mouse.h"
#include "textui/screen.h"
#include "textui/windows.h"

namespace textui {

Menu* MenuList = nullptr;

namespace {

// Columns of `saved` in use. The top edge with a close box is six cells long even when the
// frame is narrower, so those cells are saved too and come back with HideMenu.
int SavedColumnCount(const Menu& menu) {
  int columns = ShownWidth(menu) + 4;
  if (menu.closeBox) columns = std::max(columns, 6);
  return std::min(columns, kSavedColumns);
}
int SavedRowCount(const Menu& menu) {
  return ShownItems(menu) + 3;
}

// Writes text at a position in the current colours; the part that would fall off the screen
// is left out, so nothing wraps into the next row or lands at a stray cursor.
void WriteClipped(int column, int row, std::string_view text) {
  if (row < 1 || row > devices::kRows) return;
  int first = std::max(column, 1);
  int last = std::min(column + static_cast<int>(text.size()) - 1, devices::kColumns);
  if (first > last) return;
  devices::GotoXY(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(row));
  devices::Write(text.substr(static_cast<std::size_t>(first - column),
                             static_cast<std::size_t>(last - first + 1)));
}

void WriteIn(std::uint8_t fore, int column, int row, std::string_view text) {
  devices::TextColor(fore);
  WriteClipped(column, row, text);
}

std::string Repeated(std::uint8_t c, int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), static_cast<char>(c));
}

}  // namespace

int ShownItems(const Menu& menu) {
  return std::min<int>(menu.itemCount, kMaxShownItems);
}

int ShownWidth(const Menu& menu) {
  return std::min<int>(menu.width, kMaxShownWidth);
}

Menu* FindMenu(std::int16_t id) {
  Menu* menu = MenuList;
  while (menu && menu->id != id) menu = menu->next;
  return menu;
}

MenuItem* MenuItemAt(const Menu& menu, int n) {
  if (n < 1) return nullptr;
  MenuItem* item = menu.items;
  for (int i = 1; item && i < n; ++i) item = item->next;
  return item;
}

void CreateMenu(std::int16_t id, FrameStyle style) {
  style = std::clamp<std::int8_t>(style, kBlankFrame, kDoubleFrame);
  Menu* menu = GuardedRecord<Menu>();
  if (!menu) return;
  menu->id = id;
  menu->backColour = MenuBack;
  menu->frameColour = MenuFrame;
  menu->textColour = MenuText;
  menu->barBackColour = MenuBarBack;
  menu->barTextColour = MenuBarText;
  menu->hotkeyColour = MenuHotkey;
  menu->style = static_cast<std::uint8_t>(style);
  Menu** tail = &MenuList;
  while (*tail) tail = &(*tail)->next;
  *tail = menu;
}

void AddMenuItem(std::int16_t menuId, std::int16_t value, const devices::String& text,
                 std::uint8_t hotkeyPos) {
  devices::Text<30> label(text);
  Menu* menu = FindMenu(menuId);
  if (!menu) return;
  MenuItem* item = GuardedRecord<MenuItem>();
  if (!item) return;
  if (hotkeyPos >= 1 && hotkeyPos < label.size()) {
    item->hotkey = devices::UpCase(label[hotkeyPos - 1]);
    item->hotkeyPos = hotkeyPos;
  }
  item->value = value;
  item->text = label;
  ++menu->itemCount;
  if (label.size() > menu->width) menu->width = static_cast<std::uint8_t>(label.size());
  MenuItem** tail = &menu->items;
  while (*tail) tail = &(*tail)->next;
  *tail = item;
}

namespace {

// Saves what the menu covers, and darkens all of it but the top row and the first two
// columns: the frame and the items are drawn over the rest, the shadow stays.
void SaveAndDarken(Menu& menu) {
  const int w = ShownWidth(menu);
  const int columns = SavedColumnCount(menu), rows = SavedRowCount(menu);
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      if (!OnScreen(menu.col + c, menu.row + r)) continue;
      devices::ScreenCell& cell = CellAt(menu.col + c, menu.row + r);
      menu.saved[c][r] = cell;
      if (r >= 1 && c >= 2 && c <= w + 3) cell.attribute = kShadowAttribute;
    }
}

// The top edge, with the close box when the menu has one.
std::string TopEdge(const Menu& menu, const FrameCharSet& f) {
  const int w = ShownWidth(menu);
  std::string top(1, static_cast<char>(f.topLeft));
  if (menu.closeBox) {
    top += static_cast<char>(f.horizontal);
    top += "[■]"_cp.view();
    top += Repeated(f.horizontal, w - 4);
  } else {
    top += Repeated(f.horizontal, w);
  }
  top += static_cast<char>(f.topRight);
  return top;
}

// The frame in the frame colour around a blank inside in the text colour.
void DrawFrame(const Menu& menu) {
  const FrameCharSet& f =
      FrameChars[std::clamp<std::size_t>(menu.style, kBlankFrame, kDoubleFrame)];
  const int w = ShownWidth(menu), n = ShownItems(menu);
  const int col = menu.col, row = menu.row;
  WriteClipped(col, row, TopEdge(menu, f));
  for (int i = 1; i <= n; ++i) {
    WriteIn(menu.frameColour, col, row + i, std::string(1, static_cast<char>(f.vertical)));
    WriteIn(menu.textColour, col + 1, row + i, Repeated(' ', w));
    WriteIn(menu.frameColour, col + w + 1, row + i, std::string(1, static_cast<char>(f.vertical)));
  }
  devices::TextColor(menu.frameColour);
  std::string bottom(1, static_cast<char>(f.bottomLeft));
  bottom += Repeated(f.horizontal, w);
  bottom += static_cast<char>(f.bottomRight);
  WriteClipped(col, row + n + 1, bottom);
}

// The item texts, padded to the menu's width, each hotkey in its own colour.
void DrawItems(Menu& menu) {
  const int w = ShownWidth(menu), n = ShownItems(menu);
  MenuItem* item = menu.items;
  for (int i = 1; i <= n && item; ++i, item = item->next) {
    while (item->text.size() < static_cast<std::size_t>(w)) item->text.Append(' ');
    std::string_view text = item->text.view().substr(0, static_cast<std::size_t>(w));
    for (int p = 1; p <= static_cast<int>(text.size()); ++p)
      WriteIn(p == item->hotkeyPos ? menu.hotkeyColour : menu.textColour, menu.col + p,
              menu.row + i, text.substr(static_cast<std::size_t>(p - 1), 1));
  }
}

}  // namespace

void ShowMenu(std::int16_t menuId, std::uint8_t col, std::uint8_t row, bool closeBox) {
  devices::MouseHide();
  std::uint8_t fore, back;
  CurrentColours(fore, back);
  Menu* menu = FindMenu(menuId);
  if (!menu) return;
  if (menu->itemCount == 0) {
    devices::MouseShow();
    return;
  }
  devices::GotoXY(col, row);
  devices::TextBackground(menu->backColour);
  devices::TextColor(menu->frameColour);
  menu->col = col;
  menu->row = row;
  menu->closeBox = closeBox;
  menu->shown = true;

  SaveAndDarken(*menu);
  DrawFrame(*menu);
  DrawItems(*menu);

  RestoreColours(fore, back);
  devices::MouseShow();
  ParkCursor();
}

void HideMenu(std::int16_t menuId) {
  devices::MouseHide();
  Menu* menu = FindMenu(menuId);
  if (!menu) return;
  if (!menu->shown) {
    devices::MouseShow();
    return;
  }
  menu->shown = false;
  const int columns = SavedColumnCount(*menu), rows = SavedRowCount(*menu);
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r)
      if (OnScreen(menu->col + c, menu->row + r))
        CellAt(menu->col + c, menu->row + r) = menu->saved[c][r];
  devices::MouseShow();
}

void DisposeMenus() {
  for (Menu* menu = MenuList; menu; menu = menu->next) devices::DisposeList(menu->items);
  devices::DisposeList(MenuList);
}

void InitMenus() {
  devices::IOResult();
  DisposeMenus();
  CreateMenu(OkMenuId, kBlankFrame);
  AddMenuItem(OkMenuId, 1, devices::String(" Okay "), 2);
  CreateMenu(YesNoMenuId, kSingleFrame);
  AddMenuItem(YesNoMenuId, 1, devices::String(" Nein "), 2);
  AddMenuItem(YesNoMenuId, 2, devices::String(" Ja "), 2);
}

}  // namespace textui
