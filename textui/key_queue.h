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

// Moves every key the keyboard has into the queue (255 at most; more are lost). F1 is not
// queued: it runs the help viewer there and then.
void PollKeys();
// Polls, then whether a key is queued.
bool KeyWaiting();
// Waits for a key: its character code, or 0 for an extended key whose scan code comes next.
std::uint8_t NextKey();
// Queues a keystroke as if typed (charCode 0: an extended key).
void PushKey(std::uint8_t charCode, std::uint8_t scanCode);
// Drops what the keyboard holds; the queue stays.
void DrainKeyboard();
// Empties the queue and the keyboard.
void ClearKeys();

// Start-up action: an empty queue; keys in the keyboard's own buffer stay.
void EmptyKeyQueue();

}  // namespace textui
