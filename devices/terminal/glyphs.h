// How a code page 437 character reaches the terminal: its UTF-8 form, or in another locale
// its Latin byte, the terminal's line-drawing character or a plain ASCII stand-in.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "devices/terminal/terminal_caps.h"

namespace devices::terminal {

struct Glyph {
  char bytes[4] = {' ', 0, 0, 0};
  std::uint8_t length = 1;
  bool lineDrawing = false;  // to be sent with the line-drawing set on
};

using GlyphTable = std::array<Glyph, 256>;

// Which glyphs a terminal gets: Unicode where the locale's code set is UTF-8 or the terminal
// has been found to decode UTF-8 itself; otherwise the Latin set's own characters, with frames
// and shades from the terminal's line-drawing set only where every byte that set sends for
// them is one the code set has (ansi's set is code page 437 bytes, which ASCII lacks and a
// UTF-8 terminal drops); otherwise plain ASCII stand-ins.
enum class GlyphChoice { kUnicode, kLineDrawing, kPlain };
GlyphChoice ChooseGlyphs(const TerminalCaps& caps, bool terminalDecodesUtf8 = false);

// The glyph of every code page 437 byte for this terminal.
GlyphTable MakeGlyphs(const TerminalCaps& caps, bool terminalDecodesUtf8 = false);

// The VT100 line-drawing letter that stands for a code page 437 byte ('q' for both horizontal
// lines ...), or 0.
char LineDrawingLetter(std::uint8_t cp437);

// The ASCII character shown for a code page 437 byte without UTF-8 and line drawing.
char PlainStandIn(std::uint8_t cp437);

}  // namespace devices::terminal
