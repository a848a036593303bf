/*
 * Draws framed windows straight over the text screen and, on closing, puts back what they covered.
 * Opening a window copies the whole screen into a heap record at the tail of WindowStack, then
 * draws frame and shadow; closing copies that record's rectangle back, unlinks it and frees it. A
 * snapshot knows nothing of windows opened after it, so overlapping windows must be closed newest
 * first. ShadowFlag is shared state that the next opening uses up.
 */
#include "textui/windows.h"

#include <algorithm>
#include <string>

#include "devices/event_log.h"
#include "devices/heap.h"
#include "devices/mouse.h"
#include "devices/process.h"
#include "textui/screen.h"

namespace textui {

bool ShadowFlag = false;
SavedScreen* WindowStack = nullptr;

namespace {

std::uint8_t ClampColumn(std::uint8_t c) {
  return std::clamp<std::uint8_t>(c, 1, devices::kColumns);
}
std::uint8_t ClampRow(std::uint8_t r) {
  return std::clamp<std::uint8_t>(r, 1, devices::kRows);
}

// One frame row: the left piece, w fills, the right piece. A frame one column wide has only
// its left piece, so that nothing lands beyond the window.
void FrameRow(std::uint8_t x1, std::uint8_t row, int w, std::uint8_t left, std::uint8_t fill,
              std::uint8_t right) {
  std::string line(1, static_cast<char>(left));
  // w is x2 - x1 - 1: 0 for two columns, leaving just the corners, and -1 for one column, where
  // the right piece is dropped.
  if (w >= 0) {
    line.append(static_cast<std::size_t>(w), static_cast<char>(fill));
    line += static_cast<char>(right);
  }
  devices::GotoXY(x1, row);
  devices::Write(line);
}

}  // namespace

void OpenWindow(std::int16_t id, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                FrameStyle style) {
  OpenWindowInColours(id, x1, y1, x2, y2, style, WindowFore, WindowBack);
}

void OpenWindowInColours(std::int16_t id, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                         std::uint8_t y2, FrameStyle style, std::uint8_t fore, std::uint8_t back) {
  devices::MouseHide();
  std::uint8_t consoleFore, consoleBack;
  CurrentColours(consoleFore, consoleBack);
  style = std::clamp<FrameStyle>(style, kBlankFrame, kDoubleFrame);
  // Corners outside the screen are moved onto its edge.
  x1 = ClampColumn(x1);
  x2 = ClampColumn(x2);
  y1 = ClampRow(y1);
  y2 = ClampRow(y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The saved rectangle takes in the shadow, two columns right and one row down, cut at the
  // screen's edge: with 80 columns, x2 = 79 gives right = 80.
  int right = x2, bottom = y2;
  if (ShadowFlag) {
    right = std::min(x2 + 2, devices::kColumns);
    bottom = std::min(y2 + 1, devices::kRows);
  }
  // Reserved before the first frame row is drawn; when memory is short this call does not return.
  SavedScreen* saved = GuardedRecord<SavedScreen>();
  saved->left = x1;
  saved->top = y1;
  saved->right = static_cast<std::uint8_t>(right);
  saved->bottom = static_cast<std::uint8_t>(bottom);
  saved->id = id;
  // The full screen is kept, so a cell has the same index in the snapshot as on the screen.
  std::copy(Screen(), Screen() + devices::kCells, saved->cells.begin());
  SavedScreen** tail = &WindowStack;
  while (*tail) tail = &(*tail)->next;
  *tail = saved;

  // The clamp above keeps the style within the table's four entries.
  const FrameCharSet& f = FrameChars[static_cast<std::uint8_t>(style)];
  int w = x2 - x1 - 1;
  devices::TextColor(fore);
  devices::TextBackground(back);
  FrameRow(x1, y1, w, f.topLeft, f.horizontal, f.topRight);
  for (int row = y1 + 1; row <= y2 - 1; ++row)
    FrameRow(x1, static_cast<std::uint8_t>(row), w, f.vertical, ' ', f.vertical);
  FrameRow(x1, y2, w, f.bottomLeft, f.horizontal, f.bottomRight);

  if (ShadowFlag) {
    if (y2 <= devices::kRows - 1)
      for (int col = x1 + 2; col <= right; ++col) CellAt(col, y2 + 1).attribute = kShadowAttribute;
    // The side shadow is drawn only when both its columns fit; the one below still runs to the cut
    // edge.
    if (right == x2 + 2)
      for (int row = y1 + 1; row <= y2; ++row)
        for (int col = x2 + 1; col <= x2 + 2; ++col) CellAt(col, row).attribute = kShadowAttribute;
  }
  ShadowFlag = false;
  RestoreColours(consoleFore, consoleBack);
  devices::MouseShow();
  ParkCursor();
}

namespace {

// Puts back the rectangle of the window at *link and takes it off the stack.
void CloseAt(SavedScreen** link) {
  SavedScreen* saved = *link;
  for (int row = saved->top; row <= saved->bottom; ++row)
    for (int col = saved->left; col <= saved->right; ++col) {
      // Positions count from 1, cells from 0: with 80 columns, row 2, column 3 is cell 82.
      int index = (row - 1) * devices::kColumns + (col - 1);
      Screen()[index] = saved->cells[static_cast<std::size_t>(index)];
    }
  *link = saved->next;
  devices::DisposeRecord(saved);
  devices::MouseShow();
}

}  // namespace

void CloseWindow(std::int16_t id) {
  devices::MouseHide();
  SavedScreen** link = &WindowStack;
  while (*link && (*link)->id != id) link = &(*link)->next;
  if (*link) CloseAt(link);
}

SavedScreen* NewestWindow() {
  SavedScreen* window = WindowStack;
  while (window && window->next) window = window->next;
  return window;
}

// Compares addresses only, without reading through the pointer, so null matches no entry and
// closes nothing.
void CloseThisWindow(const SavedScreen* window) {
  devices::MouseHide();
  SavedScreen** link = &WindowStack;
  while (*link && *link != window) link = &(*link)->next;
  if (*link) CloseAt(link);
}

void UseWindowColours() {
  devices::TextColor(WindowFore);
  devices::TextBackground(WindowBack);
}

void MemoryGuard(std::int16_t bytes) {
  // Zero and negative sizes pass at once, which also keeps the cast from turning a negative size
  // into a huge one.
  if (bytes <= 0 || devices::MaxAvail() >= static_cast<std::uint32_t>(bytes)) return;
  OutOfMemoryStop();
}

void OutOfMemoryStop() {
  devices::Write(std::string_view("\r\n"));
  devices::WriteLine("Speicherüberlauf - Programm angehalten"_cp);
  devices::NoteReason("out-of-memory");
  devices::Halt(OutOfMemoryStopStatus);
}

void EmptyWindowStack() {
  devices::DisposeList(WindowStack);
}

}  // namespace textui
