// What the user's terminal can do, read once from its terminfo description: colours, cursor
// moves, attributes, the line-drawing set, its key strings and whether it reports the mouse.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "devices/terminal/code_set.h"

namespace devices::terminal {

// xterm mouse reporting: presses and releases, motion while a button is held, and the SGR
// encoding where the terminal has it (the classic one otherwise).
inline constexpr std::string_view kMouseReportingOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
inline constexpr std::string_view kMouseReportingOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// xterm: Alt sends Esc before the key (instead of setting the eighth bit), the user's own
// setting saved before and put back after.
inline constexpr std::string_view kAltSendsEscOn = "\x1b[?1036s\x1b[?1036h";
inline constexpr std::string_view kAltSendsEscRestore = "\x1b[?1036r";

// A key string of the description: the capability's name and its bytes, which start with Esc
// (the 8-bit introducers CSI and SS3 written as Esc [ and Esc O).
struct KeyCapString {
  std::string name, bytes;
};

struct TerminalCaps {
  std::string name;
  int colours = 8;
  bool noColor = false;         // NO_COLOR was set
  bool mouse = true;            // xterm mouse reporting is asked for
  bool mouseDescribed = false;  // the description says how the mouse reports (kmous, XM)
  bool sgrMouse = false;        // ... and that the reports come in the SGR form
  bool xtermLike = false;       // the description says it is xterm or takes xterm's extensions
  bool autoMargin = true;       // writing the last column wraps ...
  bool eatNewline = true;       // ... but only at the next character
  std::string cup;              // cursor to (row, column), a terminfo string with parameters
  std::string right;            // cursor n columns right, with a parameter; may be empty
  std::string sgr0, bold, blink, underline, reverse, setaf, setab;
  std::string smacs, rmacs, enacs;  // line-drawing set on, off, enable
  std::string civis, cnorm, clear, beep;
  // Keypad-transmit mode on and off: the key strings describe the keys in that mode.
  std::string smkx, rmkx;
  // For the last cell of a terminal that wraps at once: insert one character (ich1, or ich
  // with 1), or insert mode on and off; clear to the end of the line and whether that clears
  // in the background colour (bce).
  std::string insertCharacter, insertOn, insertOff, clearToEnd;
  bool backColourErase = false;
  // The terminal's character for each VT100 line-drawing letter ('q' horizontal line ...);
  // 0 where it has none.
  std::array<char, 128> acs{};
  // Every key string of the description that starts with Esc, the standard ones first.
  std::vector<KeyCapString> keys;
  std::string mouseKey;  // kmous: how a mouse report starts, where the description says
  // The locale's character set, in which the terminal shows text and sends what is typed.
  CodeSet codeSet = CodeSet::kUtf8;
};

// Whether the screen is shown the way a monochrome display shows it (fewer than 8 colours,
// or NO_COLOR).
bool Monochrome(const TerminalCaps& caps);

// Whether one of the key strings is the start of a classic mouse report (Esc [ M, F1 on the
// SCO consoles): then such reports cannot be told from the key.
bool ClassicMouseUnreadable(const TerminalCaps& caps);

// The description of TERM (or a plain ANSI one when terminfo does not know it), with the
// environment's NO_COLOR and the locale's code set. False, with the reason, when the terminal
// cannot move its cursor.
bool LoadCaps(const char* term, int fd, TerminalCaps& caps, std::string& error);

// An xterm-like ANSI description with the given colours, for tests and unknown terminals;
// without UTF-8 it has ASCII and the line-drawing set.
TerminalCaps AnsiCaps(int colours = 8, bool utf8 = true);

// A terminfo string without its padding ("$<5>"): a terminal emulator needs no delays, and
// written as they stand they would show as text.
std::string WithoutDelays(std::string_view capability);

// Expands a terminfo string with up to two numeric parameters, padding removed.
std::string Expand(const std::string& capability, int p1 = 0, int p2 = 0);

}  // namespace devices::terminal
