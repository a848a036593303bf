#include "tools/screens/screen_image.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

#include "devices/cp437.h"

namespace screens {

namespace {

using devices::kColumns;
using devices::kRows;

// The standard text palette as a VGA shows it.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

constexpr int kLine = 2;    // thickness of a frame line
constexpr int kDouble = 3;  // distance of each line of a double line from the cell's middle
constexpr int kShadeTile = 4;

// Appends texts and numbers to a string.
void AddPart(std::string& out, std::string_view text) {
  out += text;
}
void AddPart(std::string& out, int number) {
  out += std::to_string(number);
}
template <typename... Parts>
void Add(std::string& out, const Parts&... parts) {
  (AddPart(out, parts), ...);
}

// Adjacent rectangles of the same height in a row, then of the same width in a column, become
// one, so long lines and areas come out as a few shapes.
std::vector<Rect> Merge(std::vector<Rect> rects) {
  auto pass = [](std::vector<Rect>& v, bool across) {
    std::sort(v.begin(), v.end(), [across](const Rect& a, const Rect& b) {
      return across ? std::tie(a.y, a.h, a.x, a.w) < std::tie(b.y, b.h, b.x, b.w)
                    : std::tie(a.x, a.w, a.y, a.h) < std::tie(b.x, b.w, b.y, b.h);
    });
    std::vector<Rect> out;
    for (const Rect& r : v) {
      if (!out.empty()) {
        Rect& last = out.back();
        if (across && last.y == r.y && last.h == r.h && r.x <= last.x + last.w) {
          last.w = std::max(last.w, r.x + r.w - last.x);
          continue;
        }
        if (!across && last.x == r.x && last.w == r.w && r.y <= last.y + last.h) {
          last.h = std::max(last.h, r.y + r.h - last.y);
          continue;
        }
      }
      out.push_back(r);
    }
    v = std::move(out);
  };
  pass(rects, true);
  pass(rects, false);
  return rects;
}

std::string PathOf(const std::vector<Rect>& rects) {
  std::string d;
  for (const Rect& r : Merge(rects)) Add(d, "M", r.x, " ", r.y, "h", r.w, "v", r.h, "h-", r.w, "z");
  return d;
}

// Line styles of the four arms of a box-drawing character: 0 none, 1 single, 2 double.
struct Arms {
  int up = 0, down = 0, left = 0, right = 0;
};

bool BoxArms(std::uint8_t c, Arms& a) {
  // Up, down, left, right for 0xB3 to 0xDA, as digits.
  static constexpr const char* kTable[] = {
      "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",
      "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",
      "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",
      "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101"};
  if (c < 0xB3 || c > 0xDA) return false;
  const char* s = kTable[c - 0xB3];
  a = {s[0] - '0', s[1] - '0', s[2] - '0', s[3] - '0'};
  return true;
}

struct Segment {
  int from, to, at;  // along the axis from..to, at a position across it
};

// The lines of a cell that run along one axis. 'before' and 'after' are the arms on that axis,
// 'crossBefore' and 'crossAfter' those on the other one; 'middle' is the cell's middle along
// the axis and 'across' across it, 'length' its length along the axis.
void AxisLines(int before, int after, int crossBefore, int crossAfter, int middle, int across,
               int length, std::vector<Segment>& out) {
  const int half = kLine / 2;
  const bool crossDouble = crossBefore == 2 || crossAfter == 2;
  const bool crossThrough = crossBefore && crossAfter;
  const int nearLine = middle - kDouble, farLine = middle + kDouble;
  // Where the arm before the middle ends and the arm after it starts, for a line at offset
  // -1 (the side of crossBefore), 0 (single) or +1 (the side of crossAfter).
  auto end = [&](int side) {
    if (side == 0) {
      if (!crossDouble || (crossThrough && after)) return middle;
      if (crossThrough) return nearLine;
      return after ? middle : farLine;
    }
    if (!crossDouble) return middle;
    bool sameSide = side < 0 ? crossBefore : crossAfter;
    bool otherSide = side < 0 ? crossAfter : crossBefore;
    if (sameSide) return nearLine;
    return otherSide && !after ? farLine : middle;
  };
  auto start = [&](int side) {
    if (side == 0) {
      if (!crossDouble || (crossThrough && before)) return middle;
      if (crossThrough) return farLine;
      return before ? middle : nearLine;
    }
    if (!crossDouble) return middle;
    bool sameSide = side < 0 ? crossBefore : crossAfter;
    bool otherSide = side < 0 ? crossAfter : crossBefore;
    if (sameSide) return farLine;
    return otherSide && !before ? nearLine : middle;
  };
  auto sides = [](int style) { return style == 1 ? std::vector<int>{0} : std::vector<int>{-1, 1}; };
  if (before)
    for (int side : sides(before)) out.push_back({0, end(side) + half, across + side * kDouble});
  if (after)
    for (int side : sides(after))
      out.push_back({start(side) - half, length, across + side * kDouble});
}

void BoxRects(const Arms& a, int x, int y, std::vector<Rect>& out) {
  const int half = kLine / 2;
  std::vector<Segment> across, down;
  AxisLines(a.left, a.right, a.up, a.down, kCellWidth / 2, kCellHeight / 2, kCellWidth, across);
  AxisLines(a.up, a.down, a.left, a.right, kCellHeight / 2, kCellWidth / 2, kCellHeight, down);
  for (const Segment& s : across)
    out.push_back({x + s.from, y + s.at - half, s.to - s.from, kLine});
  for (const Segment& s : down) out.push_back({x + s.at - half, y + s.from, kLine, s.to - s.from});
}

// Blocks and the small square, in cell units of the picture.
bool BlockRect(std::uint8_t c, int x, int y, Rect& r) {
  const int w = kCellWidth, h = kCellHeight;
  switch (c) {
    case 0xDB:
      r = {x, y, w, h};
      return true;
    case 0xDC:
      r = {x, y + h / 2, w, h - h / 2};
      return true;
    case 0xDD:
      r = {x, y, w / 2, h};
      return true;
    case 0xDE:
      r = {x + w / 2, y, w - w / 2, h};
      return true;
    case 0xDF:
      r = {x, y, w, h / 2};
      return true;
    case 0xFE:
      r = {x + w / 5, y + h * 3 / 10, w * 3 / 5, h * 2 / 5};
      return true;
    default:
      return false;
  }
}

int ShadeLevel(std::uint8_t c) {
  return c >= 0xB0 && c <= 0xB2 ? c - 0xAF : 0;
}

bool IsBlank(std::uint8_t c) {
  return c == ' ' || c == 0 || c == 0xFF;
}

std::string Escaped(std::uint32_t codePoint) {
  switch (codePoint) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      break;
  }
  std::string s;
  devices::AppendUtf8(s, codePoint);
  return s;
}

std::string ShadeId(int level, int colour) {
  std::string id;
  Add(id, "s", level, "c", colour);
  return id;
}

std::string ShadePattern(int level, int colour) {
  // A quarter, a half or three quarters of each tile in the foreground colour.
  static constexpr int kSquares[3][3][2] = {
      {{0, 0}, {-1, -1}, {-1, -1}}, {{0, 0}, {2, 2}, {-1, -1}}, {{0, 0}, {2, 2}, {2, 0}}};
  std::string p;
  Add(p, "<pattern id=\"", ShadeId(level, colour), "\" width=\"", kShadeTile, "\" height=\"",
      kShadeTile, "\" patternUnits=\"userSpaceOnUse\"><path fill=\"", kPalette[colour], "\" d=\"");
  for (const auto& sq : kSquares[level - 1])
    if (sq[0] >= 0) Add(p, "M", sq[0], " ", sq[1], "h2v2h-2z");
  Add(p, "\"/></pattern>\n");
  return p;
}

}  // namespace

bool GlyphShapes(std::uint8_t character, std::vector<Rect>& out) {
  Rect r;
  Arms arms;
  if (BlockRect(character, 0, 0, r)) {
    out.push_back(r);
    return true;
  }
  if (BoxArms(character, arms)) {
    BoxRects(arms, 0, 0, out);
    return true;
  }
  return false;
}

namespace {

// What the picture is made of, layer by layer from the bottom.
struct Layers {
  int commonBack = 0;  // the background of most cells, drawn as one rectangle
  std::array<std::vector<Rect>, 16> back, solid;
  std::map<std::pair<int, int>, std::vector<Rect>> shades;  // (level, colour)
  std::string text;
};

int CommonBackground(const devices::ScreenBuffer& cells) {
  std::array<int, 8> backCount{};
  for (const auto& cell : cells) ++backCount[(cell.attribute >> 4) & 7];
  return static_cast<int>(std::max_element(backCount.begin(), backCount.end()) - backCount.begin());
}

// A character drawn as a glyph of the font, not as shapes.
bool IsGlyph(std::uint8_t c) {
  Rect r;
  Arms a;
  return !IsBlank(c) && !ShadeLevel(c) && !BlockRect(c, 0, 0, r) && !BoxArms(c, a);
}

// The backgrounds, shades, blocks and box lines of one row.
void AddCellShapes(const devices::ScreenBuffer& cells, int row, Layers& layers) {
  const int y = row * kCellHeight;
  for (int col = 0; col < kColumns; ++col) {
    const devices::ScreenCell& cell = cells[row * kColumns + col];
    const int x = col * kCellWidth, fore = cell.attribute & 0x0F, bg = (cell.attribute >> 4) & 7;
    if (bg != layers.commonBack) layers.back[bg].push_back({x, y, kCellWidth, kCellHeight});
    Rect r;
    Arms arms;
    if (int level = ShadeLevel(cell.character))
      layers.shades[{level, fore}].push_back({x, y, kCellWidth, kCellHeight});
    else if (BlockRect(cell.character, x, y, r))
      layers.solid[fore].push_back(r);
    else if (BoxArms(cell.character, arms))
      BoxRects(arms, x, y, layers.solid[fore]);
  }
}

// The text of one row: runs of glyphs of one colour, each glyph placed at its cell.
void AddTextRuns(const devices::ScreenBuffer& cells, int row, std::string& text) {
  const int y = row * kCellHeight;
  const devices::ScreenCell* at = &cells[row * kColumns];
  for (int col = 0; col < kColumns;) {
    if (!IsGlyph(at[col].character)) {
      ++col;
      continue;
    }
    const int fore = at[col].attribute & 0x0F;
    std::string xs, chars;
    for (; col < kColumns && IsGlyph(at[col].character) && (at[col].attribute & 0x0F) == fore;
         ++col) {
      if (!xs.empty()) xs += ' ';
      xs += std::to_string(col * kCellWidth);
      chars += Escaped(devices::kCp437ToUnicode[at[col].character]);
    }
    Add(text, "<text x=\"", xs, "\" y=\"", y + kCellHeight * 3 / 4, "\" fill=\"", kPalette[fore],
        "\">", chars, "</text>\n");
  }
}

// The shapes under the text: background, shades with their patterns, blocks and lines.
void AddShapes(const Layers& layers, int width, int height, std::string& svg) {
  if (!layers.shades.empty()) {
    svg += "<defs>\n";
    for (const auto& [key, rects] : layers.shades) svg += ShadePattern(key.first, key.second);
    svg += "</defs>\n";
  }
  svg += "<g shape-rendering=\"crispEdges\">\n";
  Add(svg, "<rect width=\"", width, "\" height=\"", height, "\" fill=\"",
      kPalette[layers.commonBack], "\"/>\n");
  for (int c = 0; c < 8; ++c)
    if (!layers.back[c].empty())
      Add(svg, "<path fill=\"", kPalette[c], "\" d=\"", PathOf(layers.back[c]), "\"/>\n");
  for (const auto& [key, rects] : layers.shades)
    Add(svg, "<path fill=\"url(#", ShadeId(key.first, key.second), ")\" d=\"", PathOf(rects),
        "\"/>\n");
  for (int c = 0; c < 16; ++c)
    if (!layers.solid[c].empty())
      Add(svg, "<path fill=\"", kPalette[c], "\" d=\"", PathOf(layers.solid[c]), "\"/>\n");
  svg += "</g>\n";
}

}  // namespace

std::string ScreenSvg(const devices::ScreenBuffer& cells) {
  const int width = kColumns * kCellWidth, height = kRows * kCellHeight;
  Layers layers;
  layers.commonBack = CommonBackground(cells);
  for (int row = 0; row < kRows; ++row) {
    AddCellShapes(cells, row, layers);
    AddTextRuns(cells, row, layers.text);
  }

  std::string svg;
  Add(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", width, "\" height=\"", height,
      "\" viewBox=\"0 0 ", width, " ", height, "\">\n");
  AddShapes(layers, width, height, svg);
  Add(svg,
      "<g font-family=\"'DejaVu Sans Mono', Menlo, Consolas, 'Liberation Mono', monospace\" "
      "font-size=\"16\">\n",
      layers.text, "</g>\n</svg>\n");
  return svg;
}

std::string ScreenText(const devices::ScreenBuffer& cells) {
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    int kept = 0;  // bytes up to the last non-blank character
    for (int col = 0; col < kColumns; ++col) {
      std::uint8_t c = cells[row * kColumns + col].character;
      devices::AppendUtf8(line, devices::kCp437ToUnicode[c]);
      if (c != ' ') kept = static_cast<int>(line.size());
    }
    line.resize(static_cast<std::size_t>(kept));
    Add(out, line, "\n");
  }
  return out;
}

}  // namespace screens
