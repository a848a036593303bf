// Shows the 80x25 cell buffer on the terminal. It keeps what the terminal shows beside what
// the program holds and sends only the cells that changed, positioned, with colour changes
// only where the look changes. The mouse pointer is drawn inverted in the output alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "devices/console.h"
#include "devices/mouse_driver.h"
#include "devices/terminal/glyphs.h"
#include "devices/terminal/terminal_caps.h"

namespace devices::terminal {

// How one attribute looks on the terminal. Colours are terminal colour numbers, -1 for none.
struct Style {
  int fg = -1, bg = -1;
  bool bold = false, blink = false, underline = false, reverse = false;
  bool blank = false;  // the character is not shown (monochrome non-display attributes)
  bool operator==(const Style&) const = default;
};

// The look of an attribute: 16 foreground and 8 background colours (bright as bold on
// 8-colour terminals) and blink, or a monochrome display's normal, bright, reverse,
// underline and blank. Light grey on black is the terminal's own default colours and white on
// black their bold, so the plain screen at the end looks like the shell around it, also on a
// light terminal.
Style StyleFor(std::uint8_t attribute, const TerminalCaps& caps);

// The attribute of the pointer's cell as a DOS driver's text cursor shows it.
constexpr std::uint8_t PointerAttribute(std::uint8_t attribute) {
  return static_cast<std::uint8_t>((attribute & 0x77) ^ 0x77);
}

struct Renderer {
  TerminalCaps caps;
  GlyphTable glyphs{};
  std::array<Style, 256> styles{};
  std::array<std::string, kCells> moves;  // cursor to each cell
  std::array<std::string, 16> foregrounds;
  std::array<std::string, 8> backgrounds;
  bool resetClearsLineDrawing = false;   // sgr0 also selects the normal character set
  bool linesFromLineDrawingSet = false;  // some glyph is sent in the line-drawing set

  int width = kColumns, height = kRows;  // the terminal's size
  bool small = false;                    // too small for the screen: the notice is shown
  bool noticeShown = false;
  int noticeRows = 0;

  // What the terminal shows (valid after the first full paint) and the program buffer as
  // it was then, for a cheap "nothing changed".
  ScreenBuffer shown{};
  ScreenBuffer held{};
  bool shownValid = false;
  int heldPointer = -1;
  // The terminal's state as far as it is known; -1 unknown.
  int row = -1, column = -1;  // cursor, counted from 0
  int lineDrawing = -1;
  int cursorVisible = -1;
  bool penValid = false;
  Style pen;
  // Bytes sent once, right after the next clear of the whole screen and before any cell (the
  // start-up probe), so that they touch only the program's own screen.
  std::string afterClear;
};

// Prepares the renderer for a terminal of the given size; the first Render paints all.
void SetUpRenderer(Renderer& r, const TerminalCaps& caps, int width, int height);

// The glyphs for the terminal, by ChooseGlyphs; where the terminal turns out to decode UTF-8
// itself, Unicode ones from then on. The next Render paints all.
void SetGlyphs(Renderer& r, bool terminalDecodesUtf8);

// The terminal's content is unknown (after a stop, a resize): the next Render clears it and
// paints every cell.
void Invalidate(Renderer& r);

// The terminal changed its size. Below 80x25 the notice is shown instead of the screen: what
// it asks for, the size now and that Ctrl-C ends the program.
void Resize(Renderer& r, int width, int height);

// Appends to 'out' what brings the terminal to the cells, with the pointer drawn and the
// cursor at the console cursor (hidden when that is off the screen). Nothing when nothing
// changed.
void Render(Renderer& r, const ScreenBuffer& cells, const MousePointer& pointer, int cursorColumn,
            int cursorRow, std::string& out);

// What leaves the terminal in its normal state after the last Render: colours reset, the
// normal character set, the pointer's cell shown as it is, the cursor visible where the
// console cursor stands (on the line below the screen when it is off the screen).
std::string LeaveBytes(const Renderer& r, int cursorColumn, int cursorRow);

// The screen's text as plain lines, for a terminal too small to show it: the rows with text,
// blanks (and the desktop's shades) at the ends of rows dropped, no colours.
std::string PlainLines(const Renderer& r, const ScreenBuffer& cells);

}  // namespace devices::terminal
