// Screen buffer, colour scheme, desktop, cursor parking and the library's start-up.
#pragma once

#include <cstdint>

#include "devices/console.h"

namespace textui {

// Which text screen buffer the library reads and writes directly: 0xB000 or 0xB800.
extern std::uint16_t VideoSegment;

// The colour scheme: colour numbers 0..15 (background slots use their low three bits).
extern std::uint8_t HelpBack, HelpFore, HelpAccent;
extern std::uint8_t MessageBack, MessageFore;
extern std::uint8_t MenuBack, MenuFrame, MenuText, MenuBarBack, MenuBarText, MenuHotkey;
extern std::uint8_t StatusFore, StatusBack;
extern std::uint8_t DeskBack, DeskFore, DeskFill;
extern std::uint8_t WindowBack, WindowFore;

struct CursorPosition {
  std::uint8_t column = 0;
  std::uint8_t row = 0;
};
// Where ParkCursor last found the cursor; 0, 0 when none is held.
extern CursorPosition SavedCursor;

// The cells the library draws on: the buffer InitTextUI chose (until then, the one
// VideoSegment selects). Changing VideoSegment later takes effect at the next InitTextUI.
devices::ScreenCell* Screen();
// The cell at column c, row r (both from 1).
inline devices::ScreenCell& CellAt(int column, int row) {
  return Screen()[(row - 1) * devices::kColumns + (column - 1)];
}

// The library's start-up: adapter and colour scheme chosen, keys, menus, windows, status texts
// and help state as new, the mouse driver reset, the desktop painted, the cursor parked.
void InitTextUI();
// The desktop: row 1 and 25 blank, rows 2..24 filled with DeskFill; the console's colours kept.
void PaintDesktop();
// The console's current colours, found by writing a character into the top-left cell and
// putting the cell back. While an I/O status is unread nothing is written, and the answer is
// that cell's own colours.
void CurrentColours(std::uint8_t& fore, std::uint8_t& back);
// Sets colours as CurrentColours gave them, the blink bit (the background's top bit) included.
void RestoreColours(std::uint8_t fore, std::uint8_t back);
// Saves the cursor in SavedCursor and moves it past the screen's right edge, with the window
// widened to 81 columns.
void ParkCursor();
// Back to the saved cursor (a spot off the screen: 80, 25) with the 80-column window; nothing
// when none is saved.
void RestoreCursor();
// Video segment, colour scheme, the cached buffer and the saved cursor as at start.
void ResetScreen();

}  // namespace textui
