/*
 * Puts text on the screen by two routes: the positioned writers go through the console at its
 * cursor and in its current colours, while the status line is stored straight into the cells of
 * the last row in colours of its own. Both hide the mouse cursor while they draw. The status texts
 * form a linked list with the newest at its head: a push shows the new head, a pop the one beneath
 * it.
 */
#include "textui/text_output.h"

#include <string>

#include "devices/console.h"
#include "devices/heap.h"
#include "devices/io_status.h"
#include "devices/mouse.h"
#include "textui/screen.h"
#include "textui/windows.h"

namespace textui {

StatusEntry* StatusStack = nullptr;

// What would fall outside the screen is left out, so nothing wraps into the next row or
// scrolls the screen.
void WriteAt(std::uint8_t column, std::uint8_t row, const devices::String& text) {
  devices::MouseHide();
  if (column >= 1 && column <= devices::kColumns && row >= 1 && row <= devices::kRows) {
    // Counts the start column too: from column 78 three cells are left, 78 to 80.
    const std::size_t cellsLeft = devices::kColumns - column + 1;
    devices::GotoXY(column, row);
    devices::Write(text.view().substr(0, cellsLeft));
  }
  devices::MouseShow();
  ParkCursor();
}

namespace {

// Whether WriteAt of the text would change nothing: the window and cursor are as ParkCursor
// leaves them, the mouse cursor is shown, no I/O status waits, and every cell shows its
// character in the current colours. A line-control character always counts as a change.
bool AlreadyShown(std::uint8_t column, std::uint8_t row, std::string_view text) {
  const devices::ConsoleState& c = devices::Console;
  if (column < 1 || column > devices::kColumns || row < 1 || row > devices::kRows) return false;
  if (c.windowLeft != 1 || c.windowTop != 1 || c.windowRight != devices::kColumns + 1 ||
      c.windowBottom != devices::kRows || c.cursorColumn != devices::kColumns + 1 ||
      c.cursorRow != devices::kRows || (devices::MousePresent && !devices::MouseVisible) ||
      devices::IOStatusPending())
    return false;
  const devices::ScreenCell* cell = &c.cells[(row - 1) * devices::kColumns + (column - 1)];
  // The caller has cut the text at the row's end, so cell[i] stays within the row.
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto ch = static_cast<std::uint8_t>(text[i]);
    if (ch == '\r' || ch == '\n' || ch == '\b' || ch == '\a') return false;
    if (cell[i].character != ch || cell[i].attribute != c.attribute) return false;
  }
  return true;
}

}  // namespace

void WriteChangedAt(std::uint8_t column, std::uint8_t row, const devices::String& text) {
  // The same cut as in WriteAt, needed here because both the comparison and the saved column go by
  // the visible length. A column off the screen gives an empty text.
  std::string_view shown =
      text.view().substr(0, column >= 1 && column <= devices::kColumns
                                ? static_cast<std::size_t>(devices::kColumns - column + 1)
                                : 0);
  if (!AlreadyShown(column, row, shown)) {
    WriteAt(column, row, text);
    return;
  }
  devices::Write(std::string_view());
  SavedCursor = CursorPosition{static_cast<std::uint8_t>(column + shown.size()), row};
}

void WriteCentred(std::uint8_t row, const devices::String& text) {
  // 20 characters start at column 30. The size is made an int first, so that a text longer than
  // the row gives a negative number and falls back to column 1.
  int column = (devices::kColumns - static_cast<int>(text.size())) / 2;
  WriteAt(static_cast<std::uint8_t>(column < 1 ? 1 : column), row, text);
}

void ShowStatus(const devices::String& text) {
  devices::MouseHide();
  std::string line(text.view().substr(0, devices::kColumns));
  while (line.size() < devices::kColumns) line = " " + line + " ";
  // Blanks were added in pairs, so an odd length ends at 81 and loses its last one: 77 characters
  // get two blanks on the left and one on the right.
  line.resize(devices::kColumns);
  // Foreground in the low four bits, background in bits 4 to 6; the mask keeps the blink bit
  // clear.
  std::uint8_t attr = static_cast<std::uint8_t>(StatusFore | ((StatusBack & 7) << 4));
  for (int col = 1; col <= devices::kColumns; ++col)
    CellAt(col, devices::kRows) = devices::ScreenCell{
        static_cast<std::uint8_t>(line[static_cast<std::size_t>(col - 1)]), attr};
  devices::MouseShow();
}

void ClearStatus() {
  ShowStatus(devices::String());
}

void PushStatus(const devices::String& text) {
  StatusEntry* entry = GuardedRecord<StatusEntry>();
  // No null test is needed: GuardedRecord returns a record or ends the program.
  entry->text = text;
  entry->next = StatusStack;
  StatusStack = entry;
  ShowStatus(text);
}

void PopStatus() {
  StatusEntry* top = StatusStack;
  if (!top) return;
  // The link is read before the record is disposed.
  StatusStack = top->next;
  devices::DisposeRecord(top);
  if (StatusStack)
    ShowStatus(StatusStack->text);
  else
    ClearStatus();
}

void EmptyStatusStack() {
  devices::DisposeList(StatusStack);
}

}  // namespace textui
