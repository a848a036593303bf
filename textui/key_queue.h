// The type-ahead queue of keystrokes, with the help hook on F1.
#pragma once

#include <cstdint>

#include "devices/text.h"

namespace textui {

struct KeyQueueRecord {
  devices::Text<255> charCodes;  // a zero is stored as 255
  devices::Text<255> scanCodes;
  std::int16_t count = 0;
  bool scanPending = false;
};

extern KeyQueueRecord KeyQueue;

void PollKeys();
bool KeyWaiting();
std::uint8_t NextKey();
void PushKey(std::uint8_t charCode, std::uint8_t scanCode);
void DrainKeyboard();
void ClearKeys();

// Start-up action: an empty queue; keys in the keyboard's own buffer stay.
void EmptyKeyQueue();

}  // namespace textui
