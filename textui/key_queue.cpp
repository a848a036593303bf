/*
 * Holds typed keys in two parallel strings, character codes and scan codes, where entries at the
 * same position belong to one keystroke. Polling moves keys from the keyboard to the end of both
 * strings and NextKey takes them from the front, the order in which they were typed. Each change
 * of the count is passed on to the keyboard through NoteHeld.
 */
#include "textui/key_queue.h"

#include "devices/keyboard.h"
#include "devices/scan_codes.h"
#include "textui/help_viewer.h"

namespace textui {

KeyQueueRecord KeyQueue;

namespace {

constexpr std::int16_t kCapacity = 255;
constexpr std::uint8_t kStoredZero = 255;

std::uint8_t Stored(std::uint8_t b) {
  return b == 0 ? kStoredZero : b;
}
std::uint8_t HandedOut(std::uint8_t b) {
  return b == kStoredZero ? 0 : b;
}

std::uint8_t TakeFirst(devices::Text<255>& t) {
  std::uint8_t first = t[0];
  t = t.Tail(2);
  return first;
}

// The keyboard must know while keys wait here: its "key available?" poll would otherwise wait
// for the next keystroke with these still to be handed out.
void NoteHeld() {
  devices::SetKeysHeld(KeyQueue.count > 0);
}

void Append(std::uint8_t c, std::uint8_t s) {
  if (KeyQueue.count >= kCapacity) return;  // full: the keystroke is lost
  KeyQueue.charCodes.Append(Stored(c));
  KeyQueue.scanCodes.Append(Stored(s));
  ++KeyQueue.count;
  NoteHeld();
}

}  // namespace

void PollKeys() {
  NoteHeld();
  while (devices::KeyPressed()) {
    std::uint8_t c = devices::ReadKey();
    std::uint8_t s = 0;
    if (c == 0) s = devices::ReadKey();
    if (c == 0 && s == devices::scan::kF1) {
      HelpViewer();
      continue;
    }
    Append(c, s);
  }
}

bool KeyWaiting() {
  PollKeys();
  return KeyQueue.count > 0;
}

std::uint8_t NextKey() {
  PollKeys();
  while (KeyQueue.count == 0) PollKeys();
  if (KeyQueue.scanPending) {
    std::uint8_t s = TakeFirst(KeyQueue.scanCodes);
    --KeyQueue.count;
    KeyQueue.scanPending = false;
    NoteHeld();
    return HandedOut(s);
  }
  std::uint8_t c = TakeFirst(KeyQueue.charCodes);
  if (c == kStoredZero) {
    // Only the character has gone, so the count stays and KeyWaiting remains true until the scan
    // code is fetched. One queued arrow key gives 0 with the count still 1, then its scan code
    // with the count 0.
    KeyQueue.scanPending = true;
  } else {
    // An ordinary key's scan entry is dropped unread, or the two strings would no longer line up.
    TakeFirst(KeyQueue.scanCodes);
    --KeyQueue.count;
    NoteHeld();
  }
  return HandedOut(c);
}

void PushKey(std::uint8_t charCode, std::uint8_t scanCode) {
  Append(charCode, scanCode);
}

void DrainKeyboard() {
  while (devices::KeyPressed()) devices::ReadKey();
}

void EmptyKeyQueue() {
  KeyQueue = KeyQueueRecord{};
  NoteHeld();
}

void ClearKeys() {
  EmptyKeyQueue();
  DrainKeyboard();
}

}  // namespace textui
