// The keyboard service: keystrokes as the firmware gives them, and Ctrl-Break.
#pragma once

#include <cstdint>

namespace devices {

// One keystroke: a character code, or 0 with the scan code of an extended key.
struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

// True when a key can be read without waiting (also while an extended key's scan code is
// still to come).
bool KeyPressed();

// Waits for a key: its character code, or 0 for an extended key whose scan code the next
// call gives.
std::uint8_t ReadKey();

// Called by a backend: a keystroke arrived.
void DeliverKey(Keystroke key);

// Called by a backend: Ctrl-Break was pressed. Noticed at the next key read or console write:
// waiting keys dropped, "^C" and a line end written, exit status 255.
void DeliverBreak();

// Set by a caller that moves keystrokes from here into a queue of its own, while that queue
// holds keys: it has keys to hand out, so a "key available?" poll must not wait for input.
void SetKeysHeld(bool held);
// Whether the caller holds keys. Keys in the buffer here do not count: whoever asks for a key
// gets them without a poll, and a program that does not ask (waiting for a mouse button's
// release) may well wait for input.
bool KeysHeld();

// Acts on a pending Ctrl-Break (never returns then).
void CheckBreak();

// Back to the start condition: no keys, no pending scan code, no break.
void ResetKeyboard();

}  // namespace devices
