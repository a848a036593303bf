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

// Whether the terminal gets Unicode glyphs in UTF-8: where the locale's code set is UTF-8 or
// the terminal said that it decodes UTF-8.
bool UnicodeGlyphs(const TerminalCaps& caps);

// The glyph of every code page 437 byte for this terminal.
GlyphTable MakeGlyphs(const TerminalCaps& caps);

// The VT100 line-drawing letter that stands for a code page 437 byte ('q' for both horizontal
// lines ...), or 0.
char LineDrawingLetter(std::uint8_t cp437);

// The ASCII character shown for a code page 437 byte without UTF-8 and line drawing.
char PlainStandIn(std::uint8_t cp437);

}  // namespace devices::terminal
