// The terminal renderer: the bytes it sends for given cell buffers and terminal capabilities,
// read back through a small model of an ANSI terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/cp437.h"
#include "devices/terminal/renderer.h"

namespace {

using devices::kCells;
using devices::kColumns;
using devices::kRows;
using devices::MousePointer;
using devices::ScreenBuffer;
using devices::ScreenCell;
using namespace devices::terminal;

// What one terminal cell shows.
struct VtCell {
  std::string text = " ";
  // Here -1 stands for the terminal's own colour, kept apart from an explicit black (0) or light
  // grey (7), so a test can tell a reset pen from one that was set to the same look.
  int fg = -1, bg = -1;
  bool bold = false, blink = false, underline = false, reverse = false, lineDrawing = false;
  // The comparison covers all fields, so an expectation such as VtCell{"a", 3, 4, true} also
  // checks that blink, underline, reverse and line drawing are off.
  bool operator==(const VtCell&) const = default;
};

// A model of the ANSI terminal the renderer writes to: cursor moves, clear, SGR, the
// line-drawing set, UTF-8 text, auto margins with the late wrap.
struct Vt {
  int width, height;
  std::vector<VtCell> cells;
  // Both count from zero, unlike the arguments of At. The column may equal width, which means the
  // last column was just written and the wrap is still pending.
  int row = 0, column = 0;
  bool cursorVisible = true;
  bool lineDrawing = false;
  // Set by Wrap and cleared only by replacing the model, so one check at the end of a test covers
  // everything fed before it.
  bool scrolled = false;
  bool lateWrap = true;  // the newline glitch: writing the last column wraps only at the next
  bool insertMode = false;
  // Print takes the colours and style flags from the pen but sets text and lineDrawing itself. A
  // pen equal to VtCell{} therefore means that the attributes are reset.
  VtCell pen;

  explicit Vt(int w = kColumns, int h = kRows) : width(w), height(h), cells(w * h) {}

  // Takes the column first and counts both from one, as the screen coordinates in the tests do.
  // There is no range check.
  VtCell& At(int column1, int row1) { return cells[(row1 - 1) * width + (column1 - 1)]; }

  // An empty list is a reset, like a single 0. Codes apply in order, and 90 to 97 become colours 8
  // to 15, so 97 gives 15. A code outside these ranges fails the test instead of being ignored.
  void Sgr(const std::vector<int>& params) {
    if (params.empty()) pen = VtCell{};
    for (int p : params) {
      if (p == 0)
        pen = VtCell{};
      else if (p == 1)
        pen.bold = true;
      else if (p == 4)
        pen.underline = true;
      else if (p == 5)
        pen.blink = true;
      else if (p == 7)
        pen.reverse = true;
      else if (p >= 30 && p <= 37)
        pen.fg = p - 30;
      else if (p >= 40 && p <= 47)
        pen.bg = p - 40;
      else if (p >= 90 && p <= 97)
        pen.fg = p - 90 + 8;
      else
        ADD_FAILURE() << "unexpected SGR " << p;
    }
  }

  void Wrap() {
    column = 0;
    // On the last row the cells stay where they are and the cursor stays on that row; the model
    // just records that a real terminal would have scrolled.
    if (++row >= height) {
      scrolled = true;
      row = height - 1;
    }
  }

  // Blank cells at the cursor, the rest of the row moved right (its last cells dropped).
  void Insert(int n) {
    VtCell* line = &cells[row * width];
    // Runs from right to left so that a cell is read before it is overwritten. With width 5,
    // column 1 and n = 1, cells 3, 2 and 1 move to 4, 3 and 2, and cell 1 becomes a default blank,
    // whatever the pen's colours are.
    for (int c = width - 1; c >= column; --c) line[c] = c - n >= column ? line[c - n] : VtCell{};
  }

  void Print(const std::string& glyph) {
    // The pending wrap happens here, before the next glyph. With 80 columns the 80th glyph leaves
    // column at 80 on the same row, and the 81st starts the next row.
    if (column >= width) Wrap();
    if (insertMode) Insert(1);
    VtCell c = pen;
    c.text = glyph;
    c.lineDrawing = lineDrawing;
    cells[row * width + column] = c;
    ++column;
    // Without the late wrap, a glyph in the last column wraps at once, so one in the bottom right
    // corner marks the model as scrolled.
    if (!lateWrap && column >= width) Wrap();
  }

  // Parses one chunk of output. A chunk has to hold whole sequences, because no partial escape is
  // carried over, while pen, cursor and modes persist between calls. A failed ASSERT leaves this
  // function only, so the rest of the chunk is not applied and the test goes on.
  void Feed(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == 0x1b) {
        ASSERT_LT(i + 1, s.size());
        char next = s[i + 1];
        if (next == '(') {
          // The designator 0 selects the line-drawing set, and any other one switches back to
          // plain text.
          lineDrawing = s[i + 2] == '0';
          i += 3;
          continue;
        }
        ASSERT_EQ(next, '[') << "at " << i;
        std::size_t j = i + 2;
        bool priv = j < s.size() && s[j] == '?';
        if (priv) ++j;
        std::vector<int> params;
        // Here -1 means that no digit has been read since the last separator. "10;30" gives {10,
        // 30} and ";5" gives {0, 5}, but with no digits at all the list stays empty, and the
        // branches below apply their defaults.
        int n = -1;
        for (; j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';'); ++j) {
          if (s[j] == ';') {
            params.push_back(n < 0 ? 0 : n);
            n = -1;
          } else {
            n = (n < 0 ? 0 : n * 10) + (s[j] - '0');
          }
        }
        if (n >= 0) params.push_back(n);
        ASSERT_LT(j, s.size());
        char fin = s[j];
        i = j + 1;
        if (priv) {
          // Cursor visibility (25) is the one private mode the model accepts; another number fails
          // the test.
          ASSERT_EQ(params, std::vector<int>{25});
          cursorVisible = fin == 'h';
        } else if (fin == 'h' || fin == 'l') {
          ASSERT_EQ(params, std::vector<int>{4});
          insertMode = fin == 'h';
        } else if (fin == '@') {
          Insert(params.empty() ? 1 : params[0]);
        } else if (fin == 'K') {
          // Cleared in the background colour.
          for (int c = column; c < width; ++c) cells[row * width + c] = VtCell{" ", -1, pen.bg};
        } else if (fin == 'H') {
          // Parameters are row first and count from one, so "26;1" gives row 25 and column 0.
          // Missing ones mean the home position.
          row = params.size() > 0 ? params[0] - 1 : 0;
          column = params.size() > 1 ? params[1] - 1 : 0;
        } else if (fin == 'C') {
          column += params.empty() ? 1 : params[0];
        } else if (fin == 'J') {
          // Clears the whole screen whatever the parameter, in default colours, and leaves the
          // cursor where it is.
          for (VtCell& c : cells) c = VtCell{};
        } else if (fin == 'm') {
          Sgr(params);
        } else {
          ADD_FAILURE() << "unexpected sequence ending in " << fin;
        }
        continue;
      }
      if (b == '\r') {
        column = 0;
        ++i;
        continue;
      }
      // A line feed keeps the column and does not touch scrolled, so a line break sent on leaving
      // does not count as a scroll.
      if (b == '\n') {
        ++row;
        ++i;
        continue;
      }
      ASSERT_GE(b, 0x20) << "control byte " << int(b) << " at " << i;
      // The lead byte gives the length of the UTF-8 character: 0xE2, which starts a frame
      // character, gives 3. The whole character then fills one cell.
      std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
      Print(s.substr(i, len));
      i += len;
    }
  }
};

ScreenBuffer Filled(std::uint8_t ch, std::uint8_t attr) {
  ScreenBuffer b;
  b.fill(ScreenCell{ch, attr});
  return b;
}

// Column and row count from one: column 10, row 5 starts at index 4 * 80 + 9 = 329. The text is
// CP437, one byte per cell, and a text running past column 80 would go on in the next row.
void Put(ScreenBuffer& b, int column, int row, std::string_view cp437, std::uint8_t attr) {
  for (std::size_t i = 0; i < cp437.size(); ++i)
    b[(row - 1) * kColumns + (column - 1) + static_cast<int>(i)] =
        ScreenCell{static_cast<std::uint8_t>(cp437[i]), attr};
}

// A row of the model as UTF-8 text.
std::string RowText(Vt& vt, int row) {
  std::string s;
  // The result is counted in bytes, not columns: a row of 80 shade characters is 240 bytes long,
  // which matters wherever a test uses substr on it.
  for (int c = 1; c <= vt.width; ++c) s += vt.At(c, row).text;
  return s;
}

// Holds a renderer and the model that receives its output. The two must have the same size and see
// the same bytes, since the renderer sends just the differences from what it showed before.
struct RendererTest : testing::Test {
  Renderer r;
  Vt vt;
  MousePointer hidden{41, 13, false};

  // May be called again within a test. It replaces the model, so settings such as vt.lateWrap =
  // false have to come after it.
  void Start(TerminalCaps caps, int width = kColumns, int height = kRows) {
    SetUpRenderer(r, caps, width, height);
    vt = Vt(width, height);
  }
  // Renders one frame, feeds it to the model and returns the bytes. The default cursor column 81
  // lies outside the 80 columns, so the cursor counts as off the screen.
  std::string Show(const ScreenBuffer& b, MousePointer p = {41, 13, false}, int cursorColumn = 81,
                   int cursorRow = 25) {
    std::string out;
    Render(r, b, p, cursorColumn, cursorRow, out);
    vt.Feed(out);
    return out;
  }
};

int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

TEST_F(RendererTest, FirstPaintShowsEveryCellInItsColours) {
  Start(AnsiCaps(16));
  ScreenBuffer b = Filled(0xB0, 0x71);  // the desktop: blue shade on light grey
  Put(b, 1, 1, std::string(80, ' '), 0x71);
  Put(b, 10, 5, "\xC9\xCD\xCD\xBB", 0x30);
  // The literal is split because a hex escape takes in every hex digit after it: "\xE1e" would be
  // read as a single escape.
  Put(b, 10, 6,
      "\xBA"
      "Gr\x81\xE1"
      "e",
      0x3F);
  Put(b, 1, 25, " Status", 0x70);
  std::string out = Show(b);
  EXPECT_EQ(out.rfind("\x1b[m\x1b[H\x1b[2J", 0), 0u) << "a first paint clears the terminal";
  EXPECT_EQ(RowText(vt, 1), std::string(80, ' '));
  std::string desk;
  for (int i = 0; i < 80; ++i) desk += "░";
  EXPECT_EQ(RowText(vt, 2), desk);
  // The frame ends in column 13, which leaves 67 shades of three bytes each.
  EXPECT_EQ(RowText(vt, 5), "░░░░░░░░░╔══╗" + desk.substr(0, 67 * 3));
  // Nine shades of three bytes put the frame at byte 27. The text takes 3 + 1 + 1 + 2 + 2 + 1 = 10
  // bytes.
  EXPECT_EQ(RowText(vt, 6).substr(27, 10), "║Grüße");
  // DOS colour numbers become ANSI ones: blue 1 -> 4, light grey 7 -> 7, cyan 3 -> 6.
  EXPECT_EQ(vt.At(1, 2), (VtCell{"░", 4, 7}));
  EXPECT_EQ(vt.At(10, 5), (VtCell{"╔", 0, 6}));
  EXPECT_EQ(vt.At(11, 6), (VtCell{"G", 15, 6}));  // white = bright 7
  EXPECT_EQ(vt.At(1, 25), (VtCell{" ", 0, 7}));
  EXPECT_FALSE(vt.scrolled);
  EXPECT_FALSE(vt.cursorVisible);
}

TEST_F(RendererTest, EightColourTerminalShowsTheBrightHalfAsBold) {
  Start(AnsiCaps(8));
  ScreenBuffer b = Filled(' ', 0x07);
  Put(b, 1, 1, "ab", 0x1E);  // yellow on blue
  Put(b, 3, 1, "c", 0x16);   // brown on blue
  Put(b, 4, 1, "d", 0x9F);   // blinking white on blue
  Show(b);
  // In 0x1E the foreground 14 is 8 + 6: DOS colour 6 becomes ANSI 3 and the 8 becomes bold.
  // Background 1 becomes 4. Brown (0x16) differs from it by the missing bold alone.
  EXPECT_EQ(vt.At(1, 1), (VtCell{"a", 3, 4, true}));
  EXPECT_EQ(vt.At(3, 1), (VtCell{"c", 3, 4, false}));
  EXPECT_EQ(vt.At(4, 1), (VtCell{"d", 7, 4, true, true}));
  EXPECT_EQ(vt.At(5, 1), (VtCell{" "})) << "light grey on black: the terminal's own colours";
}

TEST_F(RendererTest, BlinkBitOnSixteenColours) {
  Start(AnsiCaps(16));
  ScreenBuffer b = Filled(' ', 0x07);
  Put(b, 1, 1, "x", 0xCE);
  Show(b);
  // 0xCE is the blink bit, background 4 (ANSI 1) and foreground 14, which becomes 3 + 8 = 11. With
  // sixteen colours the brightness is in the colour number, so bold stays off.
  EXPECT_EQ(vt.At(1, 1), (VtCell{"x", 11, 1, false, true}));
}

TEST_F(RendererTest, UnchangedBufferSendsNothing) {
  Start(AnsiCaps(16));
  ScreenBuffer b = Filled('.', 0x17);
  Show(b);
  EXPECT_EQ(Show(b), "");
}

TEST_F(RendererTest, OnlyChangedRunsAreSentPositioned) {
  Start(AnsiCaps(16));
  ScreenBuffer b = Filled('.', 0x17);
  Show(b);
  Put(b, 30, 10, "abc", 0x17);
  Put(b, 5, 20, "Z", 0x4F);
  std::string out = Show(b);
  // The first run needs no colour sequence, as the pen still has 0x17 from the first paint. For
  // 0x4F the foreground 15 gives 97 and the background 4 gives 41.
  EXPECT_EQ(out, "\x1b[10;30Habc\x1b[20;5H\x1b[97m\x1b[41mZ");
  EXPECT_EQ(vt.At(30, 10), (VtCell{"a", 7, 4}));
  EXPECT_EQ(vt.At(5, 20), (VtCell{"Z", 15, 1}));
  EXPECT_EQ(vt.At(6, 20), (VtCell{".", 7, 4}));
}

TEST_F(RendererTest, ColourChangesOnlyWhereTheAttributeChanges) {
  Start(AnsiCaps(16));
  Show(Filled(' ', 0x07));
  ScreenBuffer b = Filled(' ', 0x07);
  Put(b, 1, 3, std::string(40, '='), 0x1F);
  Put(b, 41, 3, std::string(40, '-'), 0x1F);
  std::string out = Show(b);
  // Counting single letters works because the buffer's text contains neither m nor H, so each hit
  // is the end of a sequence.
  EXPECT_EQ(Count(out, "m"), 2) << "one foreground and one background change";
  EXPECT_EQ(Count(out, "H"), 1) << "one run, one cursor move";
}

TEST_F(RendererTest, ShortGapsMoveRightInsteadOfRepositioning) {
  Start(AnsiCaps(16));
  ScreenBuffer b = Filled(' ', 0x07);
  Show(b);
  Put(b, 2, 10, "a", 0x07);
  Put(b, 70, 10, "b", 0x07);
  std::string out = Show(b);
  // After "a" in column 2 the cursor stands in column 3, and 70 - 3 = 67.
  EXPECT_EQ(out, "\x1b[10;2Ha\x1b[67Cb");
  EXPECT_EQ(vt.At(70, 10).text, "b");
}

TEST_F(RendererTest, PointerIsDrawnInvertedInTheOutputOnly) {
  Start(AnsiCaps(16));
  ScreenBuffer b = Filled(0xB0, 0x71);
  ScreenBuffer before = b;
  Show(b, {5, 3, true});
  EXPECT_EQ(b, before);
  // 0x71 AND 0x77 XOR 0x77 = 0x06: brown on black.
  EXPECT_EQ(vt.At(5, 3), (VtCell{"░", 3, 0}));
  EXPECT_EQ(vt.At(6, 3), (VtCell{"░", 4, 7}));
  // The buffer is unchanged and just the pointer moves, so the renderer has to restore the old
  // cell as well as draw the new one.
  Show(b, {6, 3, true});
  EXPECT_EQ(vt.At(5, 3), (VtCell{"░", 4, 7}));
  EXPECT_EQ(vt.At(6, 3), (VtCell{"░", 3, 0}));
  Show(b, {6, 3, false});
  EXPECT_EQ(vt.At(6, 3), (VtCell{"░", 4, 7}));
  // 0x9F AND 0x77 is 0x17, and 0x17 XOR 0x77 is 0x60.
  EXPECT_EQ(PointerAttribute(0x9F), 0x60);  // blink and intensity go
}

TEST_F(RendererTest, CursorShownAtTheConsoleCursorOnlyWhenOnTheScreen) {
  Start(AnsiCaps(16));
  ScreenBuffer b = Filled(' ', 0x0F);
  Show(b, hidden, 81, 25);
  EXPECT_FALSE(vt.cursorVisible);
  Show(b, hidden, 1, 7);
  EXPECT_TRUE(vt.cursorVisible);
  EXPECT_EQ(vt.row, 6);
  EXPECT_EQ(vt.column, 0);
  // Drawing in row 1 takes the terminal's cursor away from row 7, although the console cursor has
  // not moved.
  Put(b, 1, 1, "abc", 0x0F);
  Show(b, hidden, 1, 7);
  EXPECT_EQ(vt.row, 6) << "the cursor goes back after drawing";
  EXPECT_EQ(vt.column, 0);
  Show(b, hidden, 81, 25);
  EXPECT_FALSE(vt.cursorVisible);
}

TEST(MonochromeStyles, AttributesLookAsOnAMonochromeDisplay) {
  TerminalCaps caps = AnsiCaps(8);
  caps.noColor = true;
  ASSERT_TRUE(Monochrome(caps));
  struct Case {
    std::uint8_t attr;
    Style style;
  };
  // Foreground 1 on black underlines, and a foreground of 0 or 8 on black hides the character even
  // with the blink bit. The intensity bit adds nothing to reverse, and 0x7F is bold without
  // reverse.
  const Case cases[] = {
      {0x07, {}},
      {0x0F, {.bold = true}},
      {0x70, {.reverse = true}},
      {0x78, {.reverse = true}},
      {0xF0, {.blink = true, .reverse = true}},
      {0x01, {.underline = true}},
      {0x09, {.bold = true, .underline = true}},
      {0x00, {.blank = true}},
      {0x08, {.blank = true}},
      {0x88, {.blank = true}},
      {0x87, {.blink = true}},
      {0x7F, {.bold = true}},  // the hotkey in the monochrome menu bar
  };
  for (const Case& c : cases) {
    Style s = StyleFor(c.attr, caps);
    EXPECT_EQ(s, c.style) << "attribute 0x" << std::hex << int(c.attr);
  }
  TerminalCaps two = AnsiCaps(2);
  EXPECT_TRUE(Monochrome(two));
  EXPECT_FALSE(Monochrome(AnsiCaps(8)));
}

TEST_F(RendererTest, MonochromeSendsNoColoursAndBlanksHiddenCells) {
  TerminalCaps caps = AnsiCaps(8);
  caps.noColor = true;
  Start(caps);
  ScreenBuffer b = Filled(0xB0, 0x70);
  Put(b, 1, 2, "Hallo", 0x07);
  Put(b, 6, 2, "X", 0x00);
  Put(b, 7, 2, "!", 0x0F);
  Show(b);
  // Goes through the whole screen, because a single colour code would leave a value other than -1
  // in the cells written after it.
  for (const VtCell& c : vt.cells) {
    EXPECT_EQ(c.fg, -1);
    EXPECT_EQ(c.bg, -1);
  }
  EXPECT_EQ(vt.At(1, 1), (VtCell{"░", -1, -1, false, false, false, true}));
  EXPECT_EQ(vt.At(1, 2), (VtCell{"H"}));
  EXPECT_EQ(vt.At(6, 2), (VtCell{" "}));
  EXPECT_EQ(vt.At(7, 2), (VtCell{"!", -1, -1, true}));
}

TEST_F(RendererTest, WithoutUtf8FramesUseTheLineDrawingSetAndLettersStandIns) {
  Start(AnsiCaps(8, false));
  ScreenBuffer b = Filled(0xB0, 0x71);
  Put(b, 1, 1, "\xC9\xCD\xBB\xDA\xC4\xBF\xB3\xBA", 0x30);
  Put(b, 1, 2,
      "Gr\x81\xE1"
      "e",
      0x30);
  std::string out = Show(b);
  // Double and single frames share the same letters, since the line-drawing set has one kind of
  // line.
  const char* letters[] = {"l", "q", "k", "l", "q", "k", "x", "x"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(vt.At(i + 1, 1).text, letters[i]);
    EXPECT_TRUE(vt.At(i + 1, 1).lineDrawing);
  }
  // Each umlaut or sharp s becomes exactly one letter, so the columns after it stay in place.
  EXPECT_EQ(RowText(vt, 2).substr(0, 5), "Gruse");
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(vt.At(i, 2).lineDrawing);
  EXPECT_EQ(vt.At(1, 3).text, "a");  // the light shade, as the checkerboard
  EXPECT_TRUE(vt.At(1, 3).lineDrawing);
  for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST_F(RendererTest, WithoutLineDrawingPlainStandIns) {
  TerminalCaps caps = AnsiCaps(8, false);
  // With the switching sequences and the character map empty, only plain ASCII is left for frames
  // and shades.
  caps.smacs.clear();
  caps.rmacs.clear();
  caps.acs.fill(0);
  Start(caps);
  ScreenBuffer b = Filled(' ', 0x07);
  Put(b, 1, 1, "\xC9\xCD\xBB\xB3\xB0\xDB\xFE", 0x07);
  Show(b);
  EXPECT_EQ(RowText(vt, 1).substr(0, 7), "+=+|###");
}

TEST_F(RendererTest, LargerTerminalShowsTheScreenTopLeft) {
  Start(AnsiCaps(16), 100, 30);
  ScreenBuffer b = Filled('#', 0x07);
  Put(b, 80, 25, "E", 0x07);
  Show(b);
  EXPECT_EQ(vt.At(80, 1).text, "#");
  EXPECT_EQ(vt.At(81, 1).text, " ");
  EXPECT_EQ(vt.At(80, 25).text, "E");
  EXPECT_EQ(vt.At(1, 26).text, " ");
  EXPECT_FALSE(vt.scrolled);
}

TEST_F(RendererTest, SmallTerminalShowsTheNoticeAndRepaintsOnceLargeEnough) {
  Start(AnsiCaps(16), 60, 20);
  ScreenBuffer b = Filled('#', 0x07);
  std::string out = Show(b);
  std::string all;
  for (int row = 1; row <= 20; ++row) all += RowText(vt, row);
  EXPECT_NE(all.find("Bitte das Fenster auf mindestens 80x25 Zeichen"), std::string::npos);
  EXPECT_NE(all.find("vergrößern."), std::string::npos);
  // The sentence has 36 characters, so 24 blanks fill the 60 columns.
  EXPECT_EQ(RowText(vt, 2), "Das Fenster hat jetzt 60x20 Zeichen." + std::string(24, ' '));
  EXPECT_EQ(RowText(vt, 3), "Strg+C beendet das Programm." + std::string(32, ' '));
  EXPECT_EQ(all.find('#'), std::string::npos);
  EXPECT_EQ(Show(b), "") << "the notice is sent once";
  // The buffer stays the same, so the full paint below has to come from the resize. The model does
  // not follow the renderer's size and is replaced by hand.
  Resize(r, 80, 25);
  vt = Vt(80, 25);
  out = Show(b);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(RowText(vt, 25), std::string(80, '#'));
}

TEST_F(RendererTest, InvalidateRepaintsEverything) {
  Start(AnsiCaps(16));
  ScreenBuffer b = Filled('a', 0x07);
  Show(b);
  Invalidate(r);
  // An empty model stands for a terminal that has lost its contents. Without Invalidate the
  // unchanged buffer would send nothing.
  vt = Vt();
  Show(b);
  EXPECT_EQ(RowText(vt, 13), std::string(80, 'a'));
}

// The notice in windows of every size: broken at blanks, and where it cannot show whole, the
// size and the way out first.
TEST_F(RendererTest, TheNoticeBreaksAtBlanksAndKeepsSizeAndWayOutFirst) {
  struct Case {
    int width, height;
    std::vector<std::string> rows;
  };
  // At 20 columns the request takes three rows and the other two sentences two each, 7 in all, so
  // with 6 rows the request is left out and two rows stay blank. In 40 columns its first row ends
  // after 38 characters, as the next word would not fit.
  const Case cases[] = {
      {60,
       20,
       {"Bitte das Fenster auf mindestens 80x25 Zeichen vergrößern.",
        "Das Fenster hat jetzt 60x20 Zeichen.", "Strg+C beendet das Programm."}},
      {40,
       10,
       {"Bitte das Fenster auf mindestens 80x25", "Zeichen vergrößern.",
        "Das Fenster hat jetzt 40x10 Zeichen.", "Strg+C beendet das Programm."}},
      {20, 4, {"Das Fenster hat", "jetzt 20x4 Zeichen.", "Strg+C beendet das", "Programm."}},
      {20,
       6,  // the request only where it fits whole
       {"Das Fenster hat", "jetzt 20x6 Zeichen.", "Strg+C beendet das", "Programm.", "", ""}},
      {20, 3, {"Das Fenster hat", "jetzt 20x3 Zeichen.", "Strg+C beendet das"}},
      {8, 2, {"Das", "Fenster"}},  // words longer than a row are cut, nothing breaks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Start(AnsiCaps(16), c.width, c.height);
    Show(Filled('#', 0x07));
    for (int row = 1; row <= c.height; ++row) {
      std::string want = row <= static_cast<int>(c.rows.size()) ? c.rows[row - 1] : "";
      std::string got = RowText(vt, row);
      while (!got.empty() && got.back() == ' ') got.pop_back();
      EXPECT_EQ(got, want) << "row " << row;
    }
    EXPECT_FALSE(vt.scrolled);
  }
  // On a terminal that wraps at once, a row never fills the last column.
  TerminalCaps caps = AnsiCaps(16);
  caps.eatNewline = false;
  Start(caps, 36, 3);
  vt.lateWrap = false;
  Show(Filled('#', 0x07));
  // The sentence is 35 characters long and just fits the 35 usable columns of 36.
  EXPECT_EQ(RowText(vt, 1), "Das Fenster hat jetzt 36x3 Zeichen. ");
  EXPECT_FALSE(vt.scrolled);
}

// Automatic margins without the newline glitch: writing the last cell would scroll the
// screen. It is painted by inserting the cell before it where the terminal can insert, or
// cleared in its background; the terminal's own colours never show there.
TEST_F(RendererTest, TheLastCellWhereWritingItWouldScroll) {
  struct Case {
    const char* name;
    std::string insertCharacter, insertOn, insertOff;
    bool backColourErase;
    VtCell last;
  };
  // The expected cell shows what each ability can achieve: inserting brings the character itself,
  // clearing brings just its background, and with neither the cell keeps the default look.
  const Case cases[] = {
      {"insert character", "\x1b[@", "", "", false, {"Z", 0, 6}},
      {"insert n characters", "\x1b[1@", "", "", false, {"Z", 0, 6}},
      {"insert mode", "", "\x1b[4h", "\x1b[4l", false, {"Z", 0, 6}},
      {"clear in the background", "", "", "", true, {" ", -1, 6}},
      {"neither", "", "", "", false, {" "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCaps caps = AnsiCaps(16);
    caps.eatNewline = false;
    caps.insertCharacter = c.insertCharacter;
    caps.insertOn = c.insertOn;
    caps.insertOff = c.insertOff;
    caps.backColourErase = c.backColourErase;
    Start(caps);
    vt.lateWrap = false;
    ScreenBuffer b = Filled('a', 0x07);
    Put(b, 1, 25, std::string(78, ' ') + "YZ", 0x30);  // the status line: black on cyan
    Show(b);
    EXPECT_FALSE(vt.scrolled);
    EXPECT_EQ(RowText(vt, 1), std::string(80, 'a'));
    // An inserted cell reaches column 80 by being pushed out of column 79, so the neighbour must
    // hold its own character again afterwards.
    EXPECT_EQ(vt.At(79, 25), (VtCell{"Y", 0, 6}));
    EXPECT_EQ(vt.At(80, 25), c.last);
    EXPECT_EQ(vt.At(78, 25), (VtCell{" ", 0, 6}));
    // A change of the last cell alone, and the pointer on it and gone again at the end.
    Put(b, 80, 25, "X", 0x30);
    Show(b, MousePointer{80, 25, true});
    EXPECT_FALSE(vt.scrolled);
    EXPECT_EQ(vt.At(79, 25), (VtCell{"Y", 0, 6}));
    if (c.last.text != " ") {
      // The pointer turns 0x30 into 0x47: foreground 7, and background 4, which is ANSI 1.
      EXPECT_EQ(vt.At(80, 25), (VtCell{"X", 7, 1}));
    }
    vt.Feed(LeaveBytes(r, 81, 25));
    EXPECT_EQ(vt.At(79, 25), (VtCell{"Y", 0, 6}));
    if (c.last.text != " ") {
      EXPECT_EQ(vt.At(80, 25), (VtCell{"X", 0, 6}));
    }
    // Whatever prints next inherits the terminal's state, so neither colours nor insert mode may
    // be left on.
    EXPECT_EQ(vt.pen, VtCell{});
    EXPECT_FALSE(vt.insertMode);
  }
}

// Where the cursor cannot be hidden it waits on the status line's last cell, not after the
// last cell drawn (inside a menu's frame).
TEST_F(RendererTest, ACursorThatCannotBeHiddenIsParkedOnTheStatusLinesLastCell) {
  TerminalCaps caps = AnsiCaps(16);
  caps.civis.clear();
  Start(caps);
  ScreenBuffer b = Filled(' ', 0x07);
  Show(b);
  // Packs row and column into one number to compare both at once: 2479 is row 25, column 80,
  // counted from zero.
  EXPECT_EQ(vt.row * 100 + vt.column, 24 * 100 + 79);
  Put(b, 10, 5, "\xDA\xC4\xBF", 0x70);
  Show(b);
  EXPECT_EQ(vt.row * 100 + vt.column, 24 * 100 + 79);
  Show(b, MousePointer{41, 13, false}, 5, 7);  // the console cursor shows where it stands
  EXPECT_EQ(vt.row * 100 + vt.column, 6 * 100 + 4);
}

TEST_F(RendererTest, PlainScreenInTheTerminalsOwnColours) {
  Start(AnsiCaps(16));
  ScreenBuffer b = Filled(' ', 0x07);
  Put(b, 1, 1, "ab", 0x0F);
  Put(b, 1, 2, "c", 0x70);  // other colours stay
  Put(b, 2, 2, "d", 0x87);
  Show(b);
  // 0x07 and 0x0F use the terminal's own colours, the latter with bold instead of colour 15.
  // Below, 0x87 gets explicit colours although it differs from 0x07 just by the blink bit.
  EXPECT_EQ(vt.At(1, 1), (VtCell{"a", -1, -1, true}));
  EXPECT_EQ(vt.At(3, 1), (VtCell{" "}));
  EXPECT_EQ(vt.At(1, 2), (VtCell{"c", 0, 7}));
  EXPECT_EQ(vt.At(2, 2), (VtCell{"d", 7, 0, false, true}));
}

TEST_F(RendererTest, LeaveBytesShowThePointersCellAsItIs) {
  Start(AnsiCaps(16));
  ScreenBuffer b = Filled(' ', 0x30);
  Put(b, 41, 13, "x", 0x30);
  Show(b, MousePointer{41, 13, true});
  ASSERT_EQ(vt.At(41, 13), (VtCell{"x", 7, 1}));
  vt.Feed(LeaveBytes(r, 81, 25));
  EXPECT_EQ(vt.At(41, 13), (VtCell{"x", 0, 6}));
  EXPECT_EQ(vt.pen, VtCell{}) << "colours reset before the line end";
  EXPECT_TRUE(vt.cursorVisible);
}

TEST_F(RendererTest, PlainLinesGiveTheTextOfTheScreen) {
  Start(AnsiCaps(16), 70, 20);
  ScreenBuffer b = Filled(' ', 0x07);
  Put(b, 1, 2, "Ende", 0x0F);
  Put(b, 3, 4, "gr\x81n  ", 0x1E);
  // Blank rows are dropped and trailing blanks trimmed, while leading ones stay: the text in
  // column 3 keeps its two blanks.
  EXPECT_EQ(PlainLines(r, b), "Ende\r\n  grün\r\n");
  EXPECT_EQ(PlainLines(r, Filled(' ', 0x07)), "");
  // A screen of windows on the desktop: the windows' text, not rows of shades.
  ScreenBuffer desk = Filled(0xB0, 0x71);
  Put(desk, 5, 3, "\xBA Hallo \xBA", 0x30);
  // Shades count as blanks, so the four columns before the window become spaces and those after it
  // vanish.
  EXPECT_EQ(PlainLines(r, desk), "    ║ Hallo ║\r\n");
  TerminalCaps latin = AnsiCaps(8, false);
  Start(latin, 70, 20);
  Put(b, 1, 5, "\xC4", 0x07);
  EXPECT_EQ(PlainLines(r, b), "Ende\r\n  grun\r\n\x1b(0q\x1b(B\r\n");
}

// Rows wider than the window: their words without the frames, broken at blanks, so that no
// frame character and no piece of a word stands alone on a wrapped line.
TEST_F(RendererTest, PlainLinesAreFittedToASmallWindow) {
  Start(AnsiCaps(16), 30, 10);
  ScreenBuffer b = Filled(0xB0, 0x71);
  Put(b, 5, 3, "\xC9\xCD\xCD\xCD\xBB", 0x30);  // fits: stays as it is
  // This row is 43 cells wide from column 5 and ends in column 47, beyond the 30 columns. Its
  // first line breaks after 27 characters because "das" would make it 31.
  Put(b, 5, 4, "\xBA Dieser Text ist zu lang f\x81r das Fenster \xBA", 0x30);
  std::string frame(42, '\xCD');  // only a frame
  frame.front() = '\xC8';
  frame.back() = '\xBC';
  Put(b, 5, 5, frame, 0x30);
  EXPECT_EQ(PlainLines(r, b),
            "    ╔═══╗\r\n"
            "Dieser Text ist zu lang für\r\n"
            "das Fenster\r\n");
  // A word longer than the window is the one thing cut.
  ScreenBuffer w = Filled(' ', 0x07);
  Put(w, 1, 1, std::string(20, 'x') + " " + std::string(35, 'y'), 0x07);
  // The second word starts on a new line, although part of it would fit after the first, and is
  // then cut into 30 and 5 characters.
  EXPECT_EQ(PlainLines(r, w), std::string(20, 'x') + "\r\n" + std::string(30, 'y') + "\r\n" +
                                  std::string(5, 'y') + "\r\n");
}

TEST_F(RendererTest, LeaveBytesPutTheCursorWhereTheConsoleCursorStands) {
  Start(AnsiCaps(16));
  Show(Filled(' ', 0x0F));
  // The arguments are column then row, the sequence row then column. The attributes are reset
  // before the cursor moves and is shown.
  EXPECT_EQ(LeaveBytes(r, 1, 7), "\x1b[m\x1b[7;1H\x1b[?25h");
  // Off the screen: on a fresh line below the last row.
  EXPECT_EQ(LeaveBytes(r, 81, 25), "\x1b[m\x1b[25;1H\r\n\x1b[?25h");
  Start(AnsiCaps(16), 100, 40);
  // With 40 rows there is a row 26 to move to, so no line break is needed.
  EXPECT_EQ(LeaveBytes(r, 81, 25), "\x1b[m\x1b[26;1H\x1b[?25h");
  Start(AnsiCaps(8, false));
  // Without UTF-8 the line-drawing set is switched off too, or later text could come out as frame
  // characters.
  EXPECT_EQ(LeaveBytes(r, 1, 6), "\x1b[m\x1b(B\x1b[6;1H\x1b[?25h");
}

}  // namespace
