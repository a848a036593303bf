/*
 * Draws two progress bars, one for the current file and one for the whole installation.
 * ShowFileLine and ShowOverallFrame lay out a row of empty cells, and the fill is then written
 * over its left part, so they have to come before the draws of their bars. A smaller fraction does
 * not shorten a bar, since only filled cells are written.
 */
#include "installer/progress.h"

#include <cmath>

#include "installer/main_sequence.h"
#include "textui/text_output.h"

namespace installer {

using devices::Repeat;
using devices::String;

namespace {
constexpr std::uint8_t kBarColumn = 9;
constexpr std::uint8_t kFileLineRow = 16, kFileBarRow = 17;
constexpr std::uint8_t kOverallLabelRow = 19, kOverallBarRow = 20;
constexpr std::uint8_t kEmptyCell = 0xB0, kFullCell = 0xDB;

// Made once and cut to the fill.
const String& FullBar() {
  static const String full = Repeat(kFullCell, kBarWidth);
  return full;
}

void ShowFill(std::uint8_t row, double fraction) {
  int cells = BarFill(fraction);
  // Below half a cell there is nothing to write, and the empty cells stay as laid out.
  if (cells == 0) return;
  String fill = FullBar();
  fill.Cut(static_cast<std::size_t>(cells));
  textui::WriteChangedAt(kBarColumn, row, fill);
}
}  // namespace

int BarFill(double fraction) {
  if (fraction > 1) fraction = 1;
  // Also catches a value that is no number at all, so nothing undefined reaches the cast.
  if (!(fraction >= 0)) fraction = 0;
  // Adding 0.5 before the floor rounds to the nearest cell: 2.4 cells become 2, and 2.5 become 3.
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
  // Covers the longest line for the file table's names: 7 characters of label, up to 12 of name
  // and 4 for the ending make 23.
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
