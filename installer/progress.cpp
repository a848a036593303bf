#include "installer/progress.h"

#include <array>
#include <cmath>
#include <cstring>

#include "devices/console.h"
#include "devices/io_status.h"
#include "devices/mouse.h"
#include "installer/main_sequence.h"
#include "textui/screen.h"
#include "textui/text_output.h"

namespace installer {

using devices::Repeat;
using devices::String;

namespace {
constexpr std::uint8_t kBarColumn = 9;
constexpr std::uint8_t kFileLineRow = 16, kFileBarRow = 17;
constexpr std::uint8_t kOverallLabelRow = 19, kOverallBarRow = 20;
constexpr std::uint8_t kEmptyCell = 0xB0, kFullCell = 0xDB;
static_assert(sizeof(devices::ScreenCell) == 2, "cells compare as bytes");

// Drawn once per copied block, so the full bar is made once and cut to the fill.
const String& FullBar() {
  static const String full = Repeat(kFullCell, kBarWidth);
  return full;
}

// Whether writing the fill would leave everything as it is: the cells already show it in the
// current colours, the cursor is parked and the mouse cursor shown. The file bar is drawn for
// every 2048-byte block but changes at most 61 times a file.
bool FillShown(std::uint8_t row, int cells) {
  const devices::ConsoleState& c = devices::Console;
  if (c.windowLeft != 1 || c.windowTop != 1 || c.windowRight != devices::kColumns + 1 ||
      c.windowBottom != devices::kRows || c.cursorColumn != devices::kColumns + 1 ||
      c.cursorRow != devices::kRows || (devices::MousePresent && !devices::MouseVisible) ||
      devices::IOStatusPending())
    return false;
  // A full bar in the current colours to compare with at memory speed.
  static std::array<devices::ScreenCell, kBarWidth> full;
  if (full[0].character != kFullCell || full[0].attribute != c.attribute)
    full.fill(devices::ScreenCell{kFullCell, c.attribute});
  const devices::ScreenCell* cell = &c.cells[(row - 1) * devices::kColumns + (kBarColumn - 1)];
  return std::memcmp(cell, full.data(), static_cast<std::size_t>(cells) * sizeof *cell) == 0;
}

void ShowFill(std::uint8_t row, double fraction) {
  int cells = BarFill(fraction);
  if (cells == 0) return;
  if (FillShown(row, cells)) {
    // An empty console write still notices Ctrl-Break and lets the terminal catch up, as the
    // write it stands for would have; the cursor is remembered where that write left it.
    devices::Write(std::string_view());
    textui::SavedCursor =
        textui::CursorPosition{static_cast<std::uint8_t>(kBarColumn + cells), row};
    return;
  }
  String fill = FullBar();
  fill.Cut(static_cast<std::size_t>(cells));
  textui::WriteAt(kBarColumn, row, fill);
}
}  // namespace

int BarFill(double fraction) {
  if (fraction > 1) fraction = 1;
  // Also catches a value that is no number at all, so nothing undefined reaches the cast.
  if (!(fraction >= 0)) fraction = 0;
  return static_cast<int>(std::floor(fraction * kBarWidth + 0.5));
}

void ShowFileLine(const String& name) {
  textui::WriteAt(kBarColumn, kFileLineRow, "Datei: "_cp + UpperCase(name) + " ..."_cp);
  textui::WriteAt(kBarColumn, kFileBarRow, Repeat(kEmptyCell, kBarWidth));
}

void ShowFileBar(double fraction) {
  ShowFill(kFileBarRow, fraction);
}

void ClearFileLine() {
  textui::WriteAt(kBarColumn, kFileLineRow, Repeat(' ', 24));
  textui::WriteAt(kBarColumn, kFileBarRow, Repeat(' ', kBarWidth));
}

void ShowOverallFrame() {
  textui::WriteAt(kBarColumn, kOverallLabelRow, "Installationsfortschritt:"_cp);
  textui::WriteAt(kBarColumn, kOverallBarRow, Repeat(kEmptyCell, kBarWidth));
}

void ShowOverallBar(double fraction) {
  ShowFill(kOverallBarRow, fraction);
}

}  // namespace installer
