// Text at positions, centred text, and the status line on row 25 with its stack.
#pragma once

#include <cstdint>

#include "devices/text.h"

namespace textui {

struct StatusEntry {
  devices::Text<80> text;
  StatusEntry* next = nullptr;
};

// The top entry, or none.
extern StatusEntry* StatusStack;

// Writes the text in the console's colours from column, row on, cut at the screen's right
// edge; nothing off the screen. The cursor is parked afterwards.
void WriteAt(std::uint8_t column, std::uint8_t row, const devices::String& text);
// WriteAt, except that text the row shows already, in the console's colours, with the cursor
// parked, is not written again: only an empty console write is made (Ctrl-Break is noticed, the
// terminal catches up) and the cursor is saved where the write would have left it. For drawing
// that repeats far more often than it changes, such as a progress bar per copied block.
void WriteChangedAt(std::uint8_t column, std::uint8_t row, const devices::String& text);
// WriteAt with the text centred on the row (from column 1 when it is too long).
void WriteCentred(std::uint8_t row, const devices::String& text);
// Row 25: the text centred in the status colours; the stack is not changed.
void ShowStatus(const devices::String& text);
// Row 25 blank in the status colours.
void ClearStatus();
// Shows the text and keeps it on the stack.
void PushStatus(const devices::String& text);
// Drops the top text and shows the one below it (a blank line when none is left).
void PopStatus();

// Start-up action: an empty stack.
void EmptyStatusStack();

}  // namespace textui
