#include "devices/console.h"

#include <algorithm>

#include "devices/backend.h"
#include "devices/io_status.h"
#include "devices/keyboard.h"

namespace devices {

ConsoleState Console;

namespace {

// The buffer of the other adapter: written, never shown.
ScreenBuffer otherSegment;

int RightmostCell() {
  return std::min<int>(Console.windowRight, kColumns);
}

void ScrollUp() {
  auto& c = Console;
  for (int row = c.windowTop; row <= c.windowBottom; ++row) {
    for (int col = c.windowLeft; col <= RightmostCell(); ++col) {
      ScreenCell& cell = c.cells[(row - 1) * kColumns + (col - 1)];
      cell =
          row < c.windowBottom ? c.cells[row * kColumns + (col - 1)] : ScreenCell{' ', c.attribute};
    }
  }
}

void LineFeed() {
  auto& c = Console;
  if (++c.cursorRow > c.windowBottom) {
    c.cursorRow = c.windowBottom;
    ScrollUp();
  }
}

void Drawn() {
  if (Console.holds == 0) CurrentBackend().Drawn();
}

// CR, LF, BS and BEL act; every other byte is a character.
constexpr bool IsControl(std::uint8_t ch) {
  return ch <= '\r' && ((1u << ch) & ((1u << '\r') | (1u << '\n') | (1u << '\b') | (1u << '\a')));
}

void PutChar(std::uint8_t ch) {
  auto& c = Console;
  switch (ch) {
    case '\r':
      c.cursorColumn = c.windowLeft;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (c.cursorColumn > c.windowLeft) --c.cursorColumn;
      return;
    case '\a':
      CurrentBackend().Beep();
      return;
    default:
      break;
  }
  // Column 81 is the next row's first cell; past the last cell nothing is stored.
  int index = (c.cursorRow - 1) * kColumns + (c.cursorColumn - 1);
  if (index >= 0 && index < kCells) c.cells[index] = ScreenCell{ch, c.attribute};
  if (++c.cursorColumn > c.windowRight) {
    c.cursorColumn = c.windowLeft;
    LineFeed();
  }
}

// Writes without the I/O-status gate and the break check.
void WriteUnchecked(std::string_view text) {
  auto& c = Console;
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain characters that end before the window's right edge need no wrap, so they go
    // straight into the cells; a control character or the edge takes the careful way. Cells,
    // text and attribute are all bytes that might alias: restrict lets this loop run at
    // memory speed (the copy loop draws a progress bar per block through here).
    std::size_t room = c.cursorColumn < c.windowRight ? c.windowRight - c.cursorColumn : 0;
    room = std::min(room, text.size() - i);
    ScreenCell* __restrict cell = &c.cells[(c.cursorRow - 1) * kColumns + (c.cursorColumn - 1)];
    const char* __restrict from = text.data() + i;
    const std::uint8_t attribute = c.attribute;
    std::size_t n = 0;
    for (; n < room; ++n) {
      auto ch = static_cast<std::uint8_t>(from[n]);
      if (IsControl(ch)) break;
      cell[n] = ScreenCell{ch, attribute};
    }
    if (n == 0) {
      PutChar(static_cast<std::uint8_t>(text[i++]));
      continue;
    }
    c.cursorColumn = static_cast<std::uint8_t>(c.cursorColumn + n);
    i += n;
  }
  Drawn();
}

}  // namespace

// Whether a row below the cursor shows anything: a character, or a colour behind a blank.
bool ShownBelowCursor() {
  for (int row = Console.cursorRow + 1; row <= kRows; ++row)
    for (int col = 1; col <= kColumns; ++col) {
      ScreenCell cell = Console.cells[(row - 1) * kColumns + (col - 1)];
      if ((cell.character != ' ' && cell.character != 0) || (cell.attribute & 0x70) != 0)
        return true;
    }
  return false;
}

void WriteBreakReport() {
  // Noticed while a picture is being drawn, the report (and the shell after it) would land in
  // the middle of it and the shell would write over the rows below: it goes below the screen.
  if (ShownBelowCursor()) {
    Console.cursorRow = Console.windowBottom;
    Console.cursorColumn = kColumns + 1;
  }
  // Plain colours: the rows that the line ends scroll in stay for the shell after the end.
  Console.attribute = 0x07;
  // With the cursor parked past the screen's edge the caret would land off the screen.
  if (Console.cursorColumn > kColumns) WriteUnchecked("\r\n");
  WriteUnchecked("^C\r\n");
}

void ConsoleStart() {
  Console = ConsoleState{};
  for (auto& cell : Console.cells) cell = ScreenCell{' ', 0x07};
  Console.attribute = Console.cells[0].attribute & 0x7F;
}

ScreenCell* VideoBuffer(std::uint16_t segment) {
  std::uint16_t shown = HerculesAdapter() ? kMonoSegment : kColourSegment;
  return segment == shown ? Console.cells.data() : otherSegment.data();
}

void SetWindow(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom) {
  if (left < 1 || top < 1 || left > right || top > bottom || right > kColumns + 1 || bottom > kRows)
    return;
  Console.windowLeft = left;
  Console.windowTop = top;
  Console.windowRight = right;
  Console.windowBottom = bottom;
}

void GotoXY(std::uint8_t column, std::uint8_t row) {
  auto& c = Console;
  int col = c.windowLeft + column - 1;
  int r = c.windowTop + row - 1;
  if (column < 1 || row < 1 || col > c.windowRight || r > c.windowBottom) return;
  c.cursorColumn = static_cast<std::uint8_t>(col);
  c.cursorRow = static_cast<std::uint8_t>(r);
}

std::uint8_t WhereX() {
  return Console.cursorColumn - Console.windowLeft + 1;
}
std::uint8_t WhereY() {
  return Console.cursorRow - Console.windowTop + 1;
}

void TextColor(std::uint8_t colour) {
  Console.attribute = static_cast<std::uint8_t>((Console.attribute & 0x70) | (colour & 0x0F) |
                                                (colour >= 16 ? 0x80 : 0));
}

void TextBackground(std::uint8_t colour) {
  Console.attribute =
      static_cast<std::uint8_t>((Console.attribute & 0x8F) | ((colour & 0x07) << 4));
}

void Write(std::string_view cp437) {
  CheckBreak();
  if (IOStatusPending()) return;
  WriteUnchecked(cp437);
}

void WriteLine(std::string_view cp437) {
  CheckBreak();
  if (IOStatusPending()) return;
  WriteUnchecked(cp437);
  WriteUnchecked("\r\n");
}

void ClearWindow() {
  auto& c = Console;
  for (int row = c.windowTop; row <= c.windowBottom; ++row)
    for (int col = c.windowLeft; col <= RightmostCell(); ++col)
      c.cells[(row - 1) * kColumns + (col - 1)] = ScreenCell{' ', c.attribute};
  c.cursorColumn = c.windowLeft;
  c.cursorRow = c.windowTop;
  Drawn();
}

void HoldShowing() {
  ++Console.holds;
}

void ReleaseShowing() {
  if (Console.holds > 0) --Console.holds;
}

void ShowScreenNow() {
  if (Console.holds == 0) CurrentBackend().Show();
}

bool HerculesAdapter() {
  return CurrentBackend().Hercules();
}

}  // namespace devices
