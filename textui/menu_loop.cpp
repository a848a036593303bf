#include "textui/menu_loop.h"

#include <optional>
#include <string>

#include "devices/mouse.h"
#include "devices/scan_codes.h"
#include "devices/text.h"
#include "textui/answers.h"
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

// One run of a shown menu. Position and item count are taken at the start: only the items on
// show take part, so the bar never leaves the saved area.
struct Run {
  Menu& menu;
  std::int16_t id;
  int items, width, col, row;
  int current = 1;
  int drawn = 0;
  std::uint8_t key = 0;  // the last key read, upper-cased; Esc also for the close box
  bool done = false;
  bool resultFixed = false;  // by a hotkey or a key handed back, not by the bar's item
  bool handedBack = false;   // a menu-bar key: the menu is hidden on the way out
  std::int16_t result = 0;
  MouseCell lastMouse{};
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

// A menu-bar key: the menu hides and the key waits in the queue for the caller, as a menu bar
// would take it; Left and Right with Enter after them.
void HandBack(Run& run, std::uint8_t scan) {
  ClearKeys();
  DrainKeyboard();
  PushKey(0, scan);
  if (scan == scan::kLeft || scan == scan::kRight) PushKey(kEnter, 0);
  run.handedBack = true;
  run.done = true;
  run.result = 0;
  run.resultFixed = true;
}

// The first item on show with the hotkey is chosen.
void ChooseByHotkey(Run& run) {
  const MenuItem* item = run.menu.items;
  for (int i = 1; i <= run.items && item; ++i, item = item->next) {
    if (item->hotkey != run.key) continue;
    run.current = i;
    run.done = true;
    run.result = item->value;
    run.resultFixed = true;
    MoveBar(run);
    return;
  }
}

void TakeKey(Run& run) {
  std::uint8_t scan = 0;
  run.key = 0;
  if (KeyWaiting()) {
    run.key = devices::UpCase(NextKey());
    if (run.key == 0) scan = NextKey();
  }
  if (scan == scan::kUp) --run.current;
  if (scan == scan::kDown) ++run.current;
  if (scan == scan::kF1) HelpViewer();
  if (run.key == kEsc && !run.menu.closeBox) run.key = 0;
  if (run.key == kEnter || run.key == kEsc) run.done = true;
  if (scan::IsAltLetter(scan) || scan == scan::kLeft || scan == scan::kRight) HandBack(run, scan);
  if (HotkeyCandidate(run.key)) ChooseByHotkey(run);
}

// A left press on a new cell: an item chooses, the close box cancels. False when the press is
// on the top row, which leaves the menu at once, as a menu bar there would take it.
bool TakeMouse(Run& run) {
  std::int16_t x = 0, y = 0;
  std::uint8_t buttons = 0;
  devices::MouseState(x, y, buttons);
  if (run.done || buttons != 1) return true;
  MouseCell cell{x / 8 + 1, y / 8 + 1};
  if (cell == run.lastMouse) return true;
  if (cell.row == 1) {
    run.menu.selection = static_cast<std::uint8_t>(Wrapped(run.current, run.items));
    return false;
  }
  run.lastMouse = cell;
  if (cell.row >= run.row + 1 && cell.row <= run.row + run.items && cell.column >= run.col + 1 &&
      cell.column <= run.col + run.width) {
    run.current = cell.row - run.row;
    run.done = true;
  }
  if (run.menu.closeBox && cell.column == run.col + 3 && cell.row == run.row) {
    run.done = true;
    run.key = kEsc;
  }
  return true;
}

// A prepared answer: the bar goes to its item as a person's choice would put it there. A value
// the menu does not offer leaves the question unanswered.
void GiveAnswer(Run& run, std::int16_t value) {
  const MenuItem* item = run.menu.items;
  for (int i = 1; i <= run.items && item; ++i, item = item->next) {
    if (item->value != value) continue;
    run.current = i;
    run.done = true;
    run.result = value;
    run.resultFixed = true;
    MoveBar(run);
    return;
  }
  EndUnanswered("menu " + std::to_string(run.id), "its items do not hold the answer");
}

std::int16_t Finish(Run& run) {
  devices::MouseHide();
  run.menu.selection = static_cast<std::uint8_t>(run.current);
  if (!run.resultFixed && run.key != kEsc) {
    const MenuItem* item = MenuItemAt(run.menu, run.current);
    if (item) run.result = item->value;
  }
  // A button held at an answered question is nobody's choice: nothing waits for it.
  if (WaitsForPerson()) devices::MouseWaitRelease();
  // Hidden only now: while a button is held, the caller, who will most likely show the menu
  // again, cannot, and the screen must not go without it meanwhile.
  if (run.handedBack) {
    HideMenu(run.id);
    devices::MouseHide();
  }
  ParkCursor();
  return run.result;
}

}  // namespace

std::int16_t RunMenu(std::int16_t menuId) {
  Menu* menu = FindMenu(menuId);
  if (!menu || !menu->shown) return 0;
  const int n = ShownItems(*menu);
  Run run{.menu = *menu,
          .id = menuId,
          .items = n,
          .width = ShownWidth(*menu),
          .col = menu->col,
          .row = menu->row,
          .current = Wrapped(menu->selection, n)};
  MoveBar(run);
  Answers.lastChoiceAnswered = false;
  if (std::optional<std::int16_t> answer = AnswerFor(menuId)) {
    GiveAnswer(run, *answer);
    Answers.lastChoiceAnswered = true;
    // Where a person's key would have been read, the screen would have reached the terminal.
    devices::ShowScreenNow();
  }
  while (!run.done) {
    TakeKey(run);
    if (!TakeMouse(run)) return 0;
    run.current = Wrapped(run.current, n);
    MoveBar(run);
  }
  return Finish(run);
}

std::int16_t SelectFromMenu(std::int16_t menuId) {
  std::int16_t result;
  do {
    result = RunMenu(menuId);
  } while (result == -1);
  return result;
}

}  // namespace textui
