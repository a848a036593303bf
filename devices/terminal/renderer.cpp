#include "devices/terminal/renderer.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "devices/text.h"

namespace devices::terminal {

namespace {

// The DOS colour order (blue before red) against the ANSI one.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr auto kNotice = "Bitte das Fenster auf mindestens 80x25 Zeichen vergrößern."_cp;
constexpr auto kNoticeSizeBefore = "Das Fenster hat jetzt "_cp;
constexpr auto kNoticeSizeAfter = " Zeichen."_cp;
constexpr auto kNoticeBreak = "Strg+C beendet das Programm."_cp;

// The plain screen's light grey and white on black: shown in the terminal's own colours (white
// as their bold), so that a light terminal stays light.
constexpr std::uint8_t kPlainAttribute = 0x07;
constexpr std::uint8_t kPlainBrightAttribute = 0x0F;

bool UsesLineDrawing(const Renderer& r) {
  return r.linesFromLineDrawingSet;
}

// A terminal that wraps as soon as its last column is written (automatic margins without the
// newline glitch) scrolls when the last cell of its last row is.
bool WrapsAtOnce(const Renderer& r) {
  return r.caps.autoMargin && !r.caps.eatNewline;
}

bool LastCellScrolls(const Renderer& r) {
  return r.width == kColumns && r.height == kRows && WrapsAtOnce(r);
}

// The columns a line may fill without the terminal wrapping it.
int UsableWidth(const Renderer& r) {
  int width = r.width - (WrapsAtOnce(r) ? 1 : 0);
  return width > 0 ? width : 1;
}

// Breaks code page 437 text at blanks into lines of at most 'width' cells; only a word longer
// than a line is cut.
std::vector<std::string> BreakAtBlanks(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  auto w = static_cast<std::size_t>(width);
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    if (!line.empty() && line.size() + 1 + word.size() <= w) {
      line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    line.clear();
    while (word.size() > w) {
      lines.emplace_back(word.substr(0, w));
      word.remove_prefix(w);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void Move(Renderer& r, int row, int column, std::string& out) {
  if (r.row == row && r.column == column) return;
  const std::string& jump = r.moves[row * kColumns + column];
  if (r.row == row && r.column >= 0 && column > r.column && !r.caps.right.empty()) {
    std::string step = Expand(r.caps.right, column - r.column);
    if (!step.empty() && step.size() < jump.size()) {
      out += step;
      r.column = column;
      return;
    }
  }
  out += jump;
  r.row = row;
  r.column = column;
}

void Reset(Renderer& r, std::string& out) {
  out += r.caps.sgr0;
  r.pen = Style{};
  r.penValid = true;
  if (r.resetClearsLineDrawing) r.lineDrawing = 0;
}

void SetStyle(Renderer& r, const Style& want, std::string& out) {
  if (r.penValid && r.pen == want) return;
  const Style& pen = r.pen;
  bool dropsSomething = !r.penValid || (pen.bold && !want.bold) || (pen.blink && !want.blink) ||
                        (pen.underline && !want.underline) || (pen.reverse && !want.reverse) ||
                        (pen.fg >= 0 && want.fg < 0) || (pen.bg >= 0 && want.bg < 0);
  if (dropsSomething) Reset(r, out);
  if (want.bold && !r.pen.bold) out += r.caps.bold;
  if (want.blink && !r.pen.blink) out += r.caps.blink;
  if (want.underline && !r.pen.underline) out += r.caps.underline;
  if (want.reverse && !r.pen.reverse) out += r.caps.reverse;
  if (want.fg >= 0 && want.fg != r.pen.fg) out += r.foregrounds[want.fg];
  if (want.bg >= 0 && want.bg != r.pen.bg) out += r.backgrounds[want.bg];
  r.pen = want;
  r.penValid = true;
}

void Put(Renderer& r, const Glyph& g, std::string& out) {
  int wanted = g.lineDrawing ? 1 : 0;
  if (UsesLineDrawing(r) && r.lineDrawing != wanted) {
    out += g.lineDrawing ? r.caps.smacs : r.caps.rmacs;
    r.lineDrawing = wanted;
  }
  out.append(g.bytes, g.length);
  ++r.column;
  // At the right edge of an 80-column terminal the cursor waits to wrap: its place is unknown.
  if (r.column >= r.width) r.column = -1;
}

// The notice's lines, broken at blanks. Where they do not all fit, the size and the way out
// come first, and the request only where it fits whole.
std::vector<std::string> NoticeLines(const Renderer& r) {
  std::string size = std::to_string(r.width) + "x" + std::to_string(r.height);
  int width = UsableWidth(r);
  std::vector<std::string> request = BreakAtBlanks(kNotice.view(), width);
  std::vector<std::string> now = BreakAtBlanks(
      std::string(kNoticeSizeBefore.view()) + size + std::string(kNoticeSizeAfter.view()), width);
  std::vector<std::string> way = BreakAtBlanks(kNoticeBreak.view(), width);
  std::vector<std::string> lines;
  auto rows = static_cast<std::size_t>(r.height > 0 ? r.height : 0);
  if (request.size() + now.size() + way.size() <= rows) {
    for (const auto* part : {&request, &now, &way})
      lines.insert(lines.end(), part->begin(), part->end());
    return lines;
  }
  for (const auto* part : {&now, &way})
    for (const std::string& line : *part)
      if (lines.size() < rows) lines.push_back(line);
  if (lines.size() + request.size() <= rows)
    lines.insert(lines.end(), request.begin(), request.end());
  return lines;
}

void ShowNotice(Renderer& r, std::string& out) {
  Reset(r, out);
  out += r.caps.clear;
  out += r.afterClear;
  r.afterClear.clear();
  r.row = r.column = -1;
  std::vector<std::string> lines = NoticeLines(r);
  int row = 0;
  for (const std::string& text : lines) {
    out += Expand(r.caps.cup, row++, 0);
    for (char c : text) Put(r, r.glyphs[static_cast<std::uint8_t>(c)], out);
  }
  r.noticeRows = row;
  out += r.caps.civis;
  r.cursorVisible = 0;
  r.row = r.column = -1;
  r.noticeShown = true;
}

// The bytes for a look, and for one cell, from the terminal's reset state.
void StyleFromReset(const Renderer& r, const Style& s, std::string& out) {
  if (s.bold) out += r.caps.bold;
  if (s.blink) out += r.caps.blink;
  if (s.underline) out += r.caps.underline;
  if (s.reverse) out += r.caps.reverse;
  if (s.fg >= 0) out += r.foregrounds[s.fg];
  if (s.bg >= 0) out += r.backgrounds[s.bg];
}

void CellFromReset(const Renderer& r, ScreenCell c, std::string& out) {
  const Style& s = r.styles[c.attribute];
  StyleFromReset(r, s, out);
  const Glyph& g = s.blank ? r.glyphs[' '] : r.glyphs[c.character];
  bool acs = UsesLineDrawing(r) && g.lineDrawing;
  if (acs) out += r.caps.smacs;
  out.append(g.bytes, g.length);
  out += r.caps.sgr0;
  if (acs && !r.resetClearsLineDrawing) out += r.caps.rmacs;
}

// The last two cells of a terminal whose last cell cannot be written, from the reset state,
// as curses paints them: the last one written in the column before it, then the one before
// inserted in front of it, which pushes it into place. Where nothing can insert, the last cell
// is cleared in its own background where clearing does that (it cannot be left in the
// terminal's colours in the middle of the status line otherwise). The cursor ends on the last
// column, the terminal in its reset state.
void CornerFromReset(const Renderer& r, ScreenCell before, ScreenCell last, std::string& out) {
  const std::string& at = r.moves[kCells - 2];
  bool insertMode = !r.caps.insertOn.empty() && !r.caps.insertOff.empty();
  if (!r.caps.insertCharacter.empty() || insertMode) {
    out += at;
    CellFromReset(r, last, out);
    out += at;
    if (!r.caps.insertCharacter.empty()) {
      out += r.caps.insertCharacter;
      CellFromReset(r, before, out);
    } else {
      out += r.caps.insertOn;
      CellFromReset(r, before, out);
      out += r.caps.insertOff;
    }
    return;
  }
  out += at;
  CellFromReset(r, before, out);
  if (r.caps.backColourErase && !r.caps.clearToEnd.empty()) {
    StyleFromReset(r, r.styles[last.attribute], out);
    out += r.caps.clearToEnd;
    out += r.caps.sgr0;
  }
}

}  // namespace

Style StyleFor(std::uint8_t a, const TerminalCaps& caps) {
  Style s;
  bool blink = (a & 0x80) != 0;
  if (!Monochrome(caps) && (a == kPlainAttribute || a == kPlainBrightAttribute)) {
    s.bold = a == kPlainBrightAttribute;
    return s;
  }
  if (Monochrome(caps)) {
    int fg = a & 7, bg = (a >> 4) & 7;
    bool bright = (a & 8) != 0;
    if (fg == 0 && bg == 7) {
      s.reverse = true;
    } else if (fg == 0) {
      s.blank = true;
      return s;
    } else {
      s.underline = fg == 1;
      s.bold = bright;
    }
    s.blink = blink;
    return s;
  }
  if (caps.colours >= 16) {
    s.fg = kAnsiColour[a & 7] + ((a & 8) ? 8 : 0);
  } else {
    s.fg = kAnsiColour[a & 7];
    s.bold = (a & 8) != 0;
  }
  s.bg = kAnsiColour[(a >> 4) & 7];
  s.blink = blink;
  return s;
}

void SetUpRenderer(Renderer& r, const TerminalCaps& caps, int width, int height) {
  r.caps = caps;
  SetGlyphs(r, false);
  for (int a = 0; a < 256; ++a) r.styles[a] = StyleFor(static_cast<std::uint8_t>(a), caps);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      r.moves[row * kColumns + column] = Expand(caps.cup, row, column);
  for (int c = 0; c < 16; ++c) r.foregrounds[c] = Expand(caps.setaf, c);
  for (int c = 0; c < 8; ++c) r.backgrounds[c] = Expand(caps.setab, c);
  r.resetClearsLineDrawing = !caps.rmacs.empty() && caps.sgr0.find(caps.rmacs) != std::string::npos;
  Resize(r, width, height);
}

void SetGlyphs(Renderer& r, bool terminalDecodesUtf8) {
  r.glyphs = MakeGlyphs(r.caps, terminalDecodesUtf8);
  r.linesFromLineDrawingSet =
      ChooseGlyphs(r.caps, terminalDecodesUtf8) == GlyphChoice::kLineDrawing;
  Invalidate(r);
}

void Invalidate(Renderer& r) {
  r.shownValid = false;
  r.row = r.column = -1;
  r.lineDrawing = -1;
  r.cursorVisible = -1;
  r.penValid = false;
  r.noticeShown = false;
}

void Resize(Renderer& r, int width, int height) {
  r.width = width;
  r.height = height;
  r.small = width < kColumns || height < kRows;
  Invalidate(r);
}

void Render(Renderer& r, const ScreenBuffer& cells, const MousePointer& pointer, int cursorColumn,
            int cursorRow, std::string& out) {
  if (r.small) {
    if (!r.noticeShown) ShowNotice(r, out);
    return;
  }
  int pointerCell = pointer.visible && OnScreen(pointer.column, pointer.row)
                        ? (pointer.row - 1) * kColumns + (pointer.column - 1)
                        : -1;
  bool full = !r.shownValid;
  bool same = !full && pointerCell == r.heldPointer &&
              std::memcmp(cells.data(), r.held.data(), sizeof(ScreenBuffer)) == 0;
  if (!same) {
    if (full) {
      Reset(r, out);
      out += r.caps.clear;
      r.row = r.column = r.afterClear.empty() ? 0 : -1;
      out += r.afterClear;
      r.afterClear.clear();
    }
    // A terminal that wraps at once when its last cell is written would scroll: the last two
    // cells are painted together, in a way of their own.
    bool corner = LastCellScrolls(r);
    bool cornerChanged = false;
    for (int i = 0; i < kCells; ++i) {
      ScreenCell c = cells[i];
      if (i == pointerCell) c.attribute = PointerAttribute(c.attribute);
      if (!full && c == r.shown[i]) continue;
      r.shown[i] = c;
      if (corner && i >= kCells - 2) {
        cornerChanged = true;
        continue;
      }
      Move(r, i / kColumns, i % kColumns, out);
      const Style& style = r.styles[c.attribute];
      SetStyle(r, style, out);
      Put(r, style.blank ? r.glyphs[' '] : r.glyphs[c.character], out);
    }
    if (cornerChanged) {
      Reset(r, out);
      if (UsesLineDrawing(r) && r.lineDrawing != 0) out += r.caps.rmacs;
      CornerFromReset(r, r.shown[kCells - 2], r.shown[kCells - 1], out);
      r.lineDrawing = 0;
      r.pen = Style{};
      r.row = kRows - 1;
      r.column = kColumns - 1;
    }
    r.held = cells;
    r.heldPointer = pointerCell;
    r.shownValid = true;
  }
  if (OnScreen(cursorColumn, cursorRow)) {
    Move(r, cursorRow - 1, cursorColumn - 1, out);
    if (r.cursorVisible != 1) out += r.caps.cnorm;
    r.cursorVisible = 1;
  } else {
    if (r.cursorVisible != 0) out += r.caps.civis;
    r.cursorVisible = 0;
    // A cursor that cannot be hidden covers the least on the status line's last cell.
    if (r.caps.civis.empty()) Move(r, kRows - 1, kColumns - 1, out);
  }
}

std::string LeaveBytes(const Renderer& r, int cursorColumn, int cursorRow) {
  std::string out = r.caps.sgr0;
  if (UsesLineDrawing(r) && !r.resetClearsLineDrawing) out += r.caps.rmacs;
  if (!r.small && r.shownValid && r.heldPointer >= 0) {
    // The pointer's inverted cell must not outlive the program.
    if (LastCellScrolls(r) && r.heldPointer >= kCells - 2) {
      CornerFromReset(r, r.held[kCells - 2], r.held[kCells - 1], out);
    } else {
      out += r.moves[r.heldPointer];
      CellFromReset(r, r.held[r.heldPointer], out);
    }
  }
  if (r.small) {
    // Below the notice; on a fresh line where it fills the window.
    if (r.noticeRows < r.height) {
      out += Expand(r.caps.cup, r.noticeRows, 0);
    } else {
      out += Expand(r.caps.cup, r.height - 1, 0);
      out += "\r\n";
    }
  } else if (OnScreen(cursorColumn, cursorRow)) {
    out += r.moves[(cursorRow - 1) * kColumns + (cursorColumn - 1)];
  } else if (r.height > kRows) {
    out += Expand(r.caps.cup, kRows, 0);
  } else {
    out += r.moves[(kRows - 1) * kColumns];
    out += "\r\n";
  }
  out += r.caps.cnorm;
  return out;
}

std::string PlainLines(const Renderer& r, const ScreenBuffer& cells) {
  // The desktop's shades are background, not text: a screen of windows gives their text.
  auto blank = [&](ScreenCell c) {
    return c.character == ' ' || c.character == 0 || c.character == 0xFF ||
           (c.character >= 0xB0 && c.character <= 0xB2) || r.styles[c.attribute].blank;
  };
  auto frame = [](std::uint8_t c) { return c >= 0xB3 && c <= 0xDA; };
  int width = UsableWidth(r);
  std::string out;
  auto emit = [&](std::string_view text) {
    bool acs = false;
    for (char ch : text) {
      const Glyph& g = r.glyphs[static_cast<std::uint8_t>(ch)];
      bool wantAcs = UsesLineDrawing(r) && g.lineDrawing;
      if (wantAcs != acs) out += wantAcs ? r.caps.smacs : r.caps.rmacs;
      acs = wantAcs;
      out.append(g.bytes, g.length);
    }
    if (acs) out += r.caps.rmacs;
    out += "\r\n";
  };
  for (int row = 0; row < kRows; ++row) {
    int length = kColumns;
    while (length > 0 && blank(cells[row * kColumns + length - 1])) --length;
    if (length == 0) continue;
    std::string text;
    for (int column = 0; column < length; ++column) {
      ScreenCell c = cells[row * kColumns + column];
      text += blank(c) ? ' ' : static_cast<char>(c.character);
    }
    if (length <= width) {
      emit(text);
      continue;
    }
    // Too wide for the window: its words without the frames, broken at blanks.
    for (char& ch : text)
      if (frame(static_cast<std::uint8_t>(ch))) ch = ' ';
    for (const std::string& line : BreakAtBlanks(text, width)) emit(line);
  }
  return out;
}

}  // namespace devices::terminal
