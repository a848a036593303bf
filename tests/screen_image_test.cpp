#include "tools/screens/screen_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devices/console.h"

namespace {

using screens::kCellHeight;
using screens::kCellWidth;
using screens::Rect;

enum Edge { kTop, kBottom, kLeft, kRight };

// Where the shapes of a cell reach one of its edges: the spans along the edge, so that two
// neighbouring cells join when their spans on the shared edge are the same.
std::set<std::pair<int, int>> Spans(const std::vector<Rect>& shapes, Edge edge) {
  std::set<std::pair<int, int>> out;
  for (const Rect& r : shapes) {
    if (edge == kTop && r.y == 0) out.insert({r.x, r.x + r.w});
    if (edge == kBottom && r.y + r.h == kCellHeight) out.insert({r.x, r.x + r.w});
    if (edge == kLeft && r.x == 0) out.insert({r.y, r.y + r.h});
    if (edge == kRight && r.x + r.w == kCellWidth) out.insert({r.y, r.y + r.h});
  }
  return out;
}

// The spans a single or a double line leaves on an edge across the cell's middle 'middle'.
std::set<std::pair<int, int>> Line(int style, int middle) {
  if (style == 0) return {};
  if (style == 1) return {{middle - 1, middle + 1}};
  return {{middle - 4, middle - 2}, {middle + 2, middle + 4}};
}

std::vector<Rect> Shapes(std::uint8_t c) {
  std::vector<Rect> shapes;
  EXPECT_TRUE(screens::GlyphShapes(c, shapes)) << int(c);
  return shapes;
}

// Frame characters meet their neighbours on every edge with a line of the right kind, and
// nothing leaves the cell.
TEST(ScreenImageTest, FrameLinesMeetAtTheCellEdges) {
  struct Case {
    std::uint8_t c;
    int up, down, left, right;
  } cases[] = {
      {0xC4, 0, 0, 1, 1},  // ─
      {0xB3, 1, 1, 0, 0},  // │
      {0xDA, 0, 1, 0, 1},  // ┌
      {0xD9, 1, 0, 1, 0},  // ┘
      {0xC5, 1, 1, 1, 1},  // ┼
      {0xCD, 0, 0, 2, 2},  // ═
      {0xBA, 2, 2, 0, 0},  // ║
      {0xC9, 0, 2, 0, 2},  // ╔
      {0xBB, 0, 2, 2, 0},  // ╗
      {0xC8, 2, 0, 0, 2},  // ╚
      {0xBC, 2, 0, 2, 0},  // ╝
      {0xCB, 0, 2, 2, 2},  // ╦
      {0xCE, 2, 2, 2, 2},  // ╬
      {0xD1, 0, 1, 2, 2},  // ╤
      {0xD7, 2, 2, 1, 1},  // ╫
      {0xB5, 1, 1, 2, 0},  // ╡
  };
  for (const Case& k : cases) {
    std::vector<Rect> shapes = Shapes(k.c);
    EXPECT_EQ(Spans(shapes, kTop), Line(k.up, kCellWidth / 2)) << int(k.c);
    EXPECT_EQ(Spans(shapes, kBottom), Line(k.down, kCellWidth / 2)) << int(k.c);
    EXPECT_EQ(Spans(shapes, kLeft), Line(k.left, kCellHeight / 2)) << int(k.c);
    EXPECT_EQ(Spans(shapes, kRight), Line(k.right, kCellHeight / 2)) << int(k.c);
    for (const Rect& r : shapes) {
      EXPECT_TRUE(r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= kCellWidth &&
                  r.y + r.h <= kCellHeight)
          << int(k.c) << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
  }
}

// The corners of a double frame are closed: the outer line of ╔ turns at one point, and the
// inner one too, so no gap shows where the lines meet.
TEST(ScreenImageTest, DoubleCornersAreClosed) {
  auto covered = [](const std::vector<Rect>& shapes, int x, int y) {
    for (const Rect& r : shapes)
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
  };
  std::vector<Rect> corner = Shapes(0xC9);  // ╔
  const int cx = kCellWidth / 2, cy = kCellHeight / 2;
  EXPECT_TRUE(covered(corner, cx - 3, cy - 3));   // outer corner
  EXPECT_TRUE(covered(corner, cx + 3, cy + 3));   // inner corner
  EXPECT_TRUE(covered(corner, cx - 3, cy + 6));   // the outer line going down
  EXPECT_TRUE(covered(corner, cx + 4, cy - 3));   // the outer line going right
  EXPECT_FALSE(covered(corner, cx, cy));          // between the two lines
  EXPECT_FALSE(covered(corner, cx + 3, cy));      // between them, right of the corner
  EXPECT_FALSE(covered(corner, cx - 5, cy - 5));  // outside the outer line
}

// Between the two lines of a double line there is a gap all the way to the cell's middle, also
// where lines cross or branch (╬, ╦, ╠ ...): no line runs across another's gap.
TEST(ScreenImageTest, DoubleLinesKeepTheirGapThroughJunctions) {
  auto covered = [](const std::vector<Rect>& shapes, int x, int y) {
    for (const Rect& r : shapes)
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
  };
  const int cx = kCellWidth / 2, cy = kCellHeight / 2;
  struct Case {
    std::uint8_t c;
    bool up, down, left, right;
  } cases[] = {{0xCD, 0, 0, 1, 1}, {0xBA, 1, 1, 0, 0}, {0xC9, 0, 1, 0, 1}, {0xBB, 0, 1, 1, 0},
               {0xC8, 1, 0, 0, 1}, {0xBC, 1, 0, 1, 0}, {0xCC, 1, 1, 0, 1}, {0xB9, 1, 1, 1, 0},
               {0xCB, 0, 1, 1, 1}, {0xCA, 1, 0, 1, 1}, {0xCE, 1, 1, 1, 1}};
  for (const Case& k : cases) {
    std::vector<Rect> shapes = Shapes(k.c);
    EXPECT_FALSE(covered(shapes, cx, cy)) << int(k.c);
    // Braces: the EXPECT macros hide an if and an else.
    if (k.up) {
      for (int y = 0; y <= cy; ++y) EXPECT_FALSE(covered(shapes, cx, y)) << int(k.c) << " y " << y;
    }
    if (k.down) {
      for (int y = cy; y < kCellHeight; ++y)
        EXPECT_FALSE(covered(shapes, cx, y)) << int(k.c) << " y " << y;
    }
    if (k.left) {
      for (int x = 0; x <= cx; ++x) EXPECT_FALSE(covered(shapes, x, cy)) << int(k.c) << " x " << x;
    }
    if (k.right) {
      for (int x = cx; x < kCellWidth; ++x)
        EXPECT_FALSE(covered(shapes, x, cy)) << int(k.c) << " x " << x;
    }
  }
}

TEST(ScreenImageTest, TextRowsAreUtf8WithoutTrailingBlanks) {
  devices::ScreenBuffer cells{};
  const std::string row =
      "Gr\x81\xE1"
      "e <&>";  // Grüße in code page 437
  for (std::size_t i = 0; i < row.size(); ++i)
    cells[i].character = static_cast<std::uint8_t>(row[i]);
  cells[devices::kColumns].character = 0xCD;  // ═ at the start of row 2
  std::string text = screens::ScreenText(cells);
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1), "Grüße <&>\n═\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), devices::kRows);

  std::string svg = screens::ScreenSvg(cells);
  EXPECT_NE(svg.find(">Grüße</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">&lt;&amp;&gt;</text>"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("═"), std::string::npos) << "frame lines are shapes, not text";
}

}  // namespace
