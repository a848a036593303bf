// A snapshot of the 80x25 cell buffer written as a picture (SVG) and as plain UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/console.h"

namespace screens {

// Width and height of one cell in the picture, in SVG user units.
inline constexpr int kCellWidth = 10;
inline constexpr int kCellHeight = 20;

// A rectangle in SVG user units.
struct Rect {
  int x, y, w, h;
  bool operator==(const Rect&) const = default;
};

// The shapes a block or box-drawing character is drawn with, in a cell whose top-left corner
// is 0,0; false for every other character. For the tests, which check how lines meet.
bool GlyphShapes(std::uint8_t character, std::vector<Rect>& out);

// Backgrounds, shades, blocks and frame lines as rectangles that meet at cell edges; the
// remaining characters as text in a monospace font, each glyph at its own cell.
std::string ScreenSvg(const devices::ScreenBuffer& cells);

// Row by row in UTF-8, blanks at the end of a row dropped.
std::string ScreenText(const devices::ScreenBuffer& cells);

}  // namespace screens
