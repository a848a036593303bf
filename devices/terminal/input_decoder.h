// Turns the bytes that come from the terminal, and the passing of time, into keystrokes,
// mouse events, Ctrl-C and the suspend character. Needs no terminal: it is fed bytes and the time
// they came.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/keyboard.h"
#include "devices/terminal/code_set.h"
#include "devices/terminal/terminal_caps.h"

namespace devices::terminal {

using Clock = std::chrono::steady_clock;

// How long an Esc waits for the rest of a sequence before it counts as the Esc key, unless
// ESCDELAY says otherwise: long enough for a sequence that crosses a slow link.
inline constexpr std::chrono::milliseconds kEscapeWait{100};

struct InputEvent {
  enum class Kind { kKey, kMouse, kBreak, kSuspend } kind = Kind::kKey;
  Keystroke key;
  int column = 0, row = 0;   // kMouse: the cell, from 1, inside the 80x25 screen
  std::uint8_t buttons = 0;  // kMouse: bit 0 left, bit 1 right
};

// A key string of the terminal's description and the keystroke it gives, none for a key that
// does nothing here.
struct KeyString {
  std::string bytes;
  std::optional<Keystroke> key;
};

struct InputDecoder {
  CodeSet codeSet = CodeSet::kUtf8;  // of typed text
  std::chrono::milliseconds escapeWait = kEscapeWait;
  // The terminal's interrupt (Ctrl-Break) and suspend characters, -1 where switched off. Inside
  // a key string they are part of the key; where the interrupt is another character, 0x03 is
  // the Ctrl+C keystroke.
  int interrupt = 0x03, suspend = -1;
  // Key strings of the terminal's description, tried before the xterm and VT sequences: each
  // is read as one key.
  std::vector<KeyString> keys;
  std::string pending;  // bytes of an unfinished sequence
  Clock::time_point lastByte{};
  std::uint8_t buttons = 0;  // mouse buttons held, as the reports told
  bool discarding = false;   // inside an over-long sequence, dropped up to its final byte
};

// What the description's key strings give: a name's own key (kf1 F1, kcuu1 Up, kUP5 Ctrl+Up
// ...); for the function keys beyond F12 the key and modifiers that the string's own
// parameters name, else those that its number gives (kf13..kf24 Shift, then Ctrl, Ctrl+Shift,
// Alt, Alt+Shift); the rest are keys that do nothing here. Only kf1 gives F1.
std::vector<KeyString> ReadKeyStrings(const std::vector<KeyCapString>& strings);

// Takes bytes that arrived at 'now' and appends the events they complete.
void Feed(InputDecoder& d, std::string_view bytes, Clock::time_point now,
          std::vector<InputEvent>& out);

// Lets time pass: an unfinished sequence that waited long enough is taken as it stands
// (a lone Esc becomes the Esc key).
void Tick(InputDecoder& d, Clock::time_point now, std::vector<InputEvent>& out);

// When Tick has something to do, if anything is waiting.
std::optional<Clock::time_point> Deadline(const InputDecoder& d);

// Forgets the held buttons, for when their releases may have been lost (input flushed, the
// window changed): the next reports start with no button down.
void ReleaseButtons(InputDecoder& d);

// The Esc wait that an ESCDELAY value (milliseconds, as ncurses reads it) asks for; the
// default for none or a value that is no count.
std::chrono::milliseconds EscapeWaitFrom(const char* escdelay);

}  // namespace devices::terminal
