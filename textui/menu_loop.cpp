#include "textui/menu_loop.h"

#include "devices/mouse.h"
#include "devices/scan_codes.h"
#include "devices/text.h"
#include "textui/help_viewer.h"
#include "textui/key_queue.h"
#include "textui/menus.h"
#include "textui/screen.h"

namespace textui {

namespace scan = devices::scan;

namespace {

struct MouseCell {
  int column = 0, row = 0;  // 0, 0: none yet
  bool operator==(const MouseCell&) const = default;
};

// The run's state that MoveBar works on.
struct Run {
  Menu& menu;
  int current = 1;
  int drawn = 0;
};

std::uint8_t Attribute(std::uint8_t back, std::uint8_t fore) {
  return static_cast<std::uint8_t>(back * 16 + fore);
}

// Paints one item's cells with a background; its hotkey cell keeps the hotkey colour. Only
// attributes change, and only of cells on the screen.
void PaintItem(const Menu& menu, int n, std::uint8_t back, std::uint8_t fore) {
  const MenuItem* item = MenuItemAt(menu, n);
  int hotkeyPos = item ? item->hotkeyPos : 0;
  int row = menu.row + n;
  for (int p = 1; p <= ShownWidth(menu); ++p) {
    int column = menu.col + p;
    if (!OnScreen(column, row)) continue;
    CellAt(column, row).attribute = Attribute(back, p == hotkeyPos ? menu.hotkeyColour : fore);
  }
}

void MoveBar(Run& run) {
  if (run.drawn == run.current) return;
  devices::MouseHide();
  const Menu& m = run.menu;
  if (run.drawn != 0) PaintItem(m, run.drawn, m.backColour, m.textColour);
  if (run.current != 0) PaintItem(m, run.current, m.barBackColour, m.barTextColour);
  devices::MouseShow();
  run.drawn = run.current;
}

int Wrapped(int item, int n) {
  if (item > n) return 1;
  if (item < 1) return n;
  return item;
}

bool HotkeyCandidate(std::uint8_t key) {
  return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

}  // namespace

std::int16_t RunMenu(std::int16_t menuId) {
  Menu* menu = FindMenu(menuId);
  if (!menu || !menu->shown) return 0;
  // Only the items on show take part, so the bar never leaves the saved area.
  const int n = ShownItems(*menu);
  const int w = ShownWidth(*menu);
  const int col = menu->col, row = menu->row;

  std::int16_t result = 0;
  bool resultFixed = false, done = false;
  std::uint8_t key = 0;
  MouseCell lastMouse;
  Run run{*menu, Wrapped(menu->selection, n), 0};
  MoveBar(run);

  while (!done) {
    std::uint8_t scan = 0;
    key = 0;
    if (KeyWaiting()) {
      key = devices::UpCase(NextKey());
      if (key == 0) scan = NextKey();
    }

    if (scan == scan::kUp) --run.current;
    if (scan == scan::kDown) ++run.current;
    if (scan == scan::kF1) HelpViewer();

    if (key == kEsc && !menu->closeBox) key = 0;
    if (key == kEnter || key == kEsc) done = true;

    if (scan::IsAltLetter(scan) || scan == scan::kLeft || scan == scan::kRight) {
      // Hand the key back to the caller, as a menu bar would take it.
      ClearKeys();
      DrainKeyboard();
      PushKey(0, scan);
      if (scan == scan::kLeft || scan == scan::kRight) PushKey(kEnter, 0);
      HideMenu(menuId);
      done = true;
      result = 0;
      resultFixed = true;
    }

    if (HotkeyCandidate(key)) {
      const MenuItem* item = menu->items;
      for (int i = 1; i <= n && item; ++i, item = item->next) {
        if (item->hotkey != key) continue;
        run.current = i;
        done = true;
        result = item->value;
        resultFixed = true;
        MoveBar(run);
        break;
      }
    }

    std::int16_t x = 0, y = 0;
    std::uint8_t buttons = 0;
    devices::MouseState(x, y, buttons);
    if (!done && buttons == 1) {
      MouseCell cell{x / 8 + 1, y / 8 + 1};
      if (!(cell == lastMouse)) {
        if (cell.row == 1) {
          // A click on the top row leaves at once, as a menu bar there would take it.
          menu->selection = static_cast<std::uint8_t>(Wrapped(run.current, n));
          return 0;
        }
        lastMouse = cell;
        if (cell.row >= row + 1 && cell.row <= row + n && cell.column >= col + 1 &&
            cell.column <= col + w) {
          run.current = cell.row - row;
          done = true;
        }
        if (menu->closeBox && cell.column == col + 3 && cell.row == row) {
          done = true;
          key = kEsc;
        }
      }
    }

    run.current = Wrapped(run.current, n);
    MoveBar(run);
  }

  devices::MouseHide();
  menu->selection = static_cast<std::uint8_t>(run.current);
  if (!resultFixed && key != kEsc) {
    const MenuItem* item = MenuItemAt(*menu, run.current);
    if (item) result = item->value;
  }
  while (devices::MouseButtonDown()) {
  }
  ParkCursor();
  return result;
}

std::int16_t SelectFromMenu(std::int16_t menuId) {
  std::int16_t result;
  do {
    result = RunMenu(menuId);
  } while (result == -1);
  return result;
}

}  // namespace textui
