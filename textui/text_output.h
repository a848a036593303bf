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

void WriteAt(std::uint8_t column, std::uint8_t row, const devices::String& text);
void WriteCentred(std::uint8_t row, const devices::String& text);
void ShowStatus(const devices::String& text);
void ClearStatus();
void PushStatus(const devices::String& text);
void PopStatus();

// Start-up action: an empty stack.
void EmptyStatusStack();

}  // namespace textui
