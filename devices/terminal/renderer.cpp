#include "devices/terminal/renderer.h"

#include <cstring>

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
  return r.caps.codeSet != CodeSet::kUtf8 && !r.caps.smacs.empty();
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

void ShowNotice(Renderer& r, std::string& out) {
  Reset(r, out);
  out += r.caps.clear;
  r.row = r.column = -1;
  std::string size = std::to_string(r.width) + "x" + std::to_string(r.height);
  const std::string lines[] = {
      std::string(kNotice.view()),
      std::string(kNoticeSizeBefore.view()) + size + std::string(kNoticeSizeAfter.view()),
      std::string(kNoticeBreak.view())};
  int width = r.width > 0 ? r.width : 1;
  int rows = 0;
  for (const std::string& text : lines) {
    for (std::size_t at = 0; at < text.size() && rows < r.height; at += width, ++rows) {
      out += Expand(r.caps.cup, rows, 0);
      for (std::size_t i = at; i < text.size() && i < at + width; ++i) {
        Put(r, r.glyphs[static_cast<std::uint8_t>(text[i])], out);
      }
    }
  }
  r.noticeRows = rows;
  out += r.caps.civis;
  r.cursorVisible = 0;
  r.row = r.column = -1;
  r.noticeShown = true;
}

// The bytes for one cell from the terminal's reset state, for the leave string.
void CellFromReset(const Renderer& r, ScreenCell c, std::string& out) {
  const Style& s = r.styles[c.attribute];
  if (s.bold) out += r.caps.bold;
  if (s.blink) out += r.caps.blink;
  if (s.underline) out += r.caps.underline;
  if (s.reverse) out += r.caps.reverse;
  if (s.fg >= 0) out += r.foregrounds[s.fg];
  if (s.bg >= 0) out += r.backgrounds[s.bg];
  const Glyph& g = s.blank ? r.glyphs[' '] : r.glyphs[c.character];
  bool acs = UsesLineDrawing(r) && g.lineDrawing;
  if (acs) out += r.caps.smacs;
  out.append(g.bytes, g.length);
  out += r.caps.sgr0;
  if (acs && !r.resetClearsLineDrawing) out += r.caps.rmacs;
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
  r.glyphs = MakeGlyphs(caps);
  for (int a = 0; a < 256; ++a) r.styles[a] = StyleFor(static_cast<std::uint8_t>(a), caps);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      r.moves[row * kColumns + column] = Expand(caps.cup, row, column);
  for (int c = 0; c < 16; ++c) r.foregrounds[c] = Expand(caps.setaf, c);
  for (int c = 0; c < 8; ++c) r.backgrounds[c] = Expand(caps.setab, c);
  r.resetClearsLineDrawing = !caps.rmacs.empty() && caps.sgr0.find(caps.rmacs) != std::string::npos;
  Resize(r, width, height);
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
      r.row = r.column = 0;
    }
    // A terminal that wraps at once when its last cell is written would scroll.
    bool skipLast =
        r.width == kColumns && r.height == kRows && r.caps.autoMargin && !r.caps.eatNewline;
    for (int i = 0; i < kCells; ++i) {
      ScreenCell c = cells[i];
      if (i == pointerCell) c.attribute = PointerAttribute(c.attribute);
      if (!full && c == r.shown[i]) continue;
      r.shown[i] = c;
      if (skipLast && i == kCells - 1) continue;
      Move(r, i / kColumns, i % kColumns, out);
      const Style& style = r.styles[c.attribute];
      SetStyle(r, style, out);
      Put(r, style.blank ? r.glyphs[' '] : r.glyphs[c.character], out);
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
  }
}

std::string LeaveBytes(const Renderer& r, int cursorColumn, int cursorRow) {
  std::string out = r.caps.sgr0;
  if (UsesLineDrawing(r) && !r.resetClearsLineDrawing) out += r.caps.rmacs;
  if (!r.small && r.shownValid && r.heldPointer >= 0) {
    // The pointer's inverted cell must not outlive the program.
    out += r.moves[r.heldPointer];
    CellFromReset(r, r.held[r.heldPointer], out);
  }
  if (r.small) {
    out += Expand(r.caps.cup, r.noticeRows < r.height ? r.noticeRows : r.height - 1, 0);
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
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    int length = kColumns;
    while (length > 0 && blank(cells[row * kColumns + length - 1])) --length;
    if (length == 0) continue;
    bool acs = false;
    for (int column = 0; column < length; ++column) {
      ScreenCell c = cells[row * kColumns + column];
      const Glyph& g = blank(c) ? r.glyphs[' '] : r.glyphs[c.character];
      bool wantAcs = UsesLineDrawing(r) && g.lineDrawing;
      if (wantAcs != acs) out += wantAcs ? r.caps.smacs : r.caps.rmacs;
      acs = wantAcs;
      out.append(g.bytes, g.length);
    }
    if (acs) out += r.caps.rmacs;
    out += "\r\n";
  }
  return out;
}

}  // namespace devices::terminal
