// The text console: an 80x25 cell buffer with cursor, text window, current attribute and
// output with wrapping and scrolling, as the display firmware and the run time keep them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "devices/text.h"

namespace devices {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCells = kColumns * kRows;
// Whether a cell (1-based) lies on the 80x25 screen.
inline constexpr bool OnScreen(int column, int row) {
  return column >= 1 && column <= kColumns && row >= 1 && row <= kRows;
}
inline constexpr std::uint16_t kMonoSegment = 0xB000;
inline constexpr std::uint16_t kColourSegment = 0xB800;

// One screen position: a code page 437 character and its attribute (foreground bits 0-3,
// background bits 4-6, blink bit 7).
struct ScreenCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const ScreenCell&) const = default;
};

using ScreenBuffer = std::array<ScreenCell, kCells>;

// Everything the console keeps. Columns and rows count from 1 and are absolute screen
// positions; the cursor column may stand one past the window's right edge.
// The cursor shown is this one, so text written here and text written through the display
// firmware look and move alike; there is no separate firmware output.
struct ConsoleState {
  ScreenBuffer cells{};
  std::uint8_t cursorColumn = 1;
  std::uint8_t cursorRow = 1;
  std::uint8_t windowLeft = 1, windowTop = 1, windowRight = 80, windowBottom = 25;
  std::uint8_t attribute = 0x07;
  int holds = 0;  // HoldShowing without its ReleaseShowing yet
};

extern ConsoleState Console;

// Text mode 80x25, window = whole screen, attribute = the one under the cursor without blink.
void ConsoleStart();

// The text screen buffer at a segment. The segment of the adapter in force is the one shown.
ScreenCell* VideoBuffer(std::uint16_t segment);

// Bounds of the text window; the right edge may be 81 (one column past the screen).
void SetWindow(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom);

// Cursor relative to the window's top-left; a position outside the window is ignored.
void GotoXY(std::uint8_t column, std::uint8_t row);
std::uint8_t WhereX();
std::uint8_t WhereY();

// Foreground: bits 0-3 := c mod 16, blink := c >= 16. Background: bits 4-6 := c mod 8.
void TextColor(std::uint8_t colour);
void TextBackground(std::uint8_t colour);

// Writes code page 437 text at the cursor in the current attribute (CR, LF, BS, BEL act).
// Does nothing while an I/O status is unread.
void Write(std::string_view cp437);
template <std::size_t N>
void Write(const Text<N>& text) {
  Write(text.view());
}
// Writes the text, then a line end (CR LF).
void WriteLine(std::string_view cp437 = {});
template <std::size_t N>
void WriteLine(const Text<N>& text) {
  WriteLine(text.view());
}

// The Ctrl-Break report: "^C" and a line end in light grey on black, first a line end when the
// cursor stands past the screen's right edge. Written even while an I/O status is unread.
void WriteBreakReport();

// Blanks the window in the current attribute; cursor to its top-left.
void ClearWindow();

// While held, drawing through the console is not offered to the backend, so a change that is
// undone before the release never reaches the display. What stays changed is shown with the
// next drawing or input poll after the release. Holds nest.
void HoldShowing();
void ReleaseShowing();

// Shows the screen as it is now, where an answer is given in place of a key.
void ShowScreenNow();

// Whether the display adapter is a Hercules monochrome graphics adapter.
bool HerculesAdapter();

}  // namespace devices
