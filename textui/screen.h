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

// The cells of the buffer VideoSegment selects.
devices::ScreenCell* Screen();
// The cell at column c, row r (both from 1).
inline devices::ScreenCell& CellAt(int column, int row) {
  return Screen()[(row - 1) * devices::kColumns + (column - 1)];
}

void InitTextUI();
void PaintDesktop();
void CurrentColours(std::uint8_t& fore, std::uint8_t& back);
// Sets colours as CurrentColours gave them, the blink bit (the background's top bit) included.
void RestoreColours(std::uint8_t fore, std::uint8_t back);
void ParkCursor();
void RestoreCursor();

}  // namespace textui
