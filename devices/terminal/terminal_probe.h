// The one round trip at start: where the terminal's cursor stands after a two-byte UTF-8
// character (one column on: the terminal decodes UTF-8, whatever the locale says) and what the
// terminal says it is (device attributes). Its answers are taken out of the input wherever
// they come, however late or split; everything else goes on to the decoder as typed. Needs no
// terminal: it is fed bytes and the time they came.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/terminal/input_decoder.h"
#include "devices/terminal/terminal_caps.h"

namespace devices::terminal {

// The probe's bound. Within it answers are taken out of the input, and a lone Esc (which may be
// an answer's first byte) and the end (an answer still on its way would land in the shell)
// wait for the answer; nothing else does. After it the input goes on untouched: an answer
// that comes later is read as typed (where the decoder knows no key in it, nothing).
inline constexpr std::chrono::milliseconds kProbeWait{1000};

// The cell of the probe's character: row 2, since a cursor report for row 1 is the same
// bytes as xterm's Shift+F3.
inline constexpr int kProbeRow = 2, kProbeColumn = 1;

struct TerminalProbe {
  bool asked = false;
  bool outstanding = false;  // asked, the primary attributes' answer not in, the bound not over
  Clock::time_point askedAt{};
  // The locale's code set is 8-bit: a terminal in 8-bit mode answers with the one-byte CSI.
  bool eightBit = false;
  std::string held;  // bytes that may be the start of an answer
  Clock::time_point heldAt{};
  // What the answers said.
  int cursorColumn = 0;  // from the cursor report, counted from 1; 0 before it
  bool primaryAnswered = false;
  int secondaryType = -1;  // the secondary attributes' terminal type; -1 without that answer
  int secondaryVersion = 0;
};

// Bytes handed on to the decoder, with the time they came.
struct Arrived {
  std::string bytes;
  Clock::time_point at;
};

// What asks: the character at the probe's cell, the cursor report, the secondary and primary
// attributes (in this order: every terminal answers the primary ones, so their answer is the
// last), and the cell cleared again. No byte in 0x80..0x9F but inside the character.
std::string ProbeQuery(const TerminalCaps& caps);

// The query was written at 'now'.
void StartProbe(TerminalProbe& p, Clock::time_point now);

// Takes the answers out of bytes that came at 'now' and appends the rest to 'out', each part
// with the time it came; a possible start of an answer is held back.
void FilterAnswers(TerminalProbe& p, std::string_view bytes, Clock::time_point now,
                   std::vector<Arrived>& out);

// Lets time pass: at the end of the bound the answer is no longer waited for, and what is held
// goes on.
void ProbeTick(TerminalProbe& p, Clock::time_point now, std::vector<Arrived>& out);

// When ProbeTick has something to do: the end of the bound, while the answer is outstanding.
std::optional<Clock::time_point> ProbeDeadline(const TerminalProbe& p);

// Whether the answer says the terminal decodes UTF-8 (its cursor moved one column).
bool DecodesUtf8(const TerminalProbe& p);

// Whether the secondary attributes name an emulator that reports the mouse as xterm does; and
// one that sends the SGR form of the reports.
bool ReportsMouse(const TerminalProbe& p);
bool SendsSgrMouse(const TerminalProbe& p);

// Whether the answer is tmux's (which answers for its pane, not for the terminals showing it).
bool IsTmux(const TerminalProbe& p);

// Whether the answer names xterm itself (which sends Alt as the eighth bit unless asked).
bool IsXterm(const TerminalProbe& p);

}  // namespace devices::terminal
