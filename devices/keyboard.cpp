#include "devices/keyboard.h"

#include "devices/backend.h"
#include "devices/console.h"
#include "devices/event_log.h"
#include "devices/fixed_queue.h"
#include "devices/process.h"

namespace devices {

namespace {

// The firmware's buffer holds 15 keystrokes; ours is roomier, since a terminal delivers
// pasted text in one go.
constexpr std::size_t kBufferSize = 256;

FixedQueue<Keystroke, kBufferSize> buffer;
bool scanPending = false;
std::uint8_t pendingScan = 0;
bool breakPending = false;
bool heldAbove = false;

}  // namespace

void DeliverKey(Keystroke key) {
  buffer.push_back(key);  // a full buffer drops the key, as the firmware does
}

void DeliverBreak() {
  breakPending = true;
}

void CheckBreak() {
  if (!breakPending) return;
  breakPending = false;
  buffer.clear();
  scanPending = false;
  WriteBreakReport();
  NoteReason("interrupted");
  Halt(255);
}

void SetKeysHeld(bool held) {
  heldAbove = held;
}

bool KeysHeld() {
  return heldAbove;
}

bool KeyPressed() {
  CheckBreak();
  if (scanPending || !buffer.empty()) return true;
  CurrentBackend().Pump(Poll::kKeys);
  CheckBreak();
  return !buffer.empty();
}

std::uint8_t ReadKey() {
  CheckBreak();
  if (scanPending) {
    scanPending = false;
    return pendingScan;
  }
  while (buffer.empty()) {
    CurrentBackend().Pump(Poll::kUntilInput);
    CheckBreak();
  }
  Keystroke k = buffer.front();
  buffer.pop_front();
  // A key without a character takes two calls: scan code 59 gives 0 now and 59 next.
  if (k.character == 0) {
    scanPending = true;
    pendingScan = k.scan;
  }
  return k.character;
}

void ResetKeyboard() {
  buffer.clear();
  scanPending = false;
  pendingScan = 0;
  breakPending = false;
  heldAbove = false;
}

}  // namespace devices
