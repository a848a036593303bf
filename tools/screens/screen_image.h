// A snapshot of the 80x25 cell buffer written as a picture (SVG) and as plain UTF-8 text.
#pragma once

#include <string>

#include "devices/console.h"

namespace screens {

// Width and height of one cell in the picture, in SVG user units.
inline constexpr int kCellWidth = 10;
inline constexpr int kCellHeight = 20;

// Backgrounds, shades, blocks and frame lines as rectangles that meet at cell edges; the
// remaining characters as text in a monospace font, each glyph at its own cell.
std::string ScreenSvg(const devices::ScreenBuffer& cells);

// Row by row in UTF-8, blanks at the end of a row dropped.
std::string ScreenText(const devices::ScreenBuffer& cells);

}  // namespace screens
