// What each code page 437 character becomes on the terminal in each code set.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "devices/cp437.h"
#include "devices/terminal/glyphs.h"

namespace {

using namespace devices::terminal;

TEST(LineDrawingLetters, FramesShadesAndSigns) {
  struct Case {
    std::string_view cp437;
    char letter;
  };
  const Case cases[] = {
      {"\xB3\xBA", 'x'},
      {"\xC4\xCD", 'q'},
      {"\xDA\xC9\xD5\xD6", 'l'},
      {"\xBF\xBB\xB8\xB7", 'k'},
      {"\xC0\xC8\xD4\xD3", 'm'},
      {"\xD9\xBC\xBE\xBD", 'j'},
      {"\xC3\xCC\xC6\xC7", 't'},
      {"\xB4\xB9\xB5\xB6", 'u'},
      {"\xC1\xCA\xCF\xD0", 'v'},
      {"\xC2\xCB\xD1\xD2", 'w'},
      {"\xC5\xCE\xD7\xD8", 'n'},
      {"\xB0\xB1\xB2", 'a'},
      {"\xDB\xDC\xDD\xDE\xDF", '0'},
      {"\xF8", 'f'},
      {"\xF1", 'g'},
      {"\x07\xF9\xFA", '~'},
      {"\x04", '`'},
      {"\x10\x1A", '+'},
      {"\x11\x1B", ','},
      {"\x18\x1E", '-'},
      {"\x19\x1F", '.'},
      {"\xF3", 'y'},
      {"\xF2", 'z'},
      {"\xE3", '{'},
      {"\x9C", '}'},
      {"Aa \x84\xE1\xFE", 0},
  };
  for (const Case& c : cases)
    for (char b : c.cp437)
      EXPECT_EQ(LineDrawingLetter(static_cast<std::uint8_t>(b)), c.letter)
          << std::hex << int(static_cast<unsigned char>(b));
}

// A row of code page 437 text as the terminal gets it: the bytes, and under each glyph 'L'
// where it is sent in the line-drawing set.
struct Shown {
  std::string bytes, set;
};
Shown Show(const GlyphTable& glyphs, std::string_view cp437) {
  Shown s;
  for (char c : cp437) {
    const Glyph& g = glyphs[static_cast<unsigned char>(c)];
    s.bytes.append(g.bytes, g.length);
    s.set += g.lineDrawing ? 'L' : ' ';
  }
  return s;
}

// A dialog row: frame, shade, German text with umlauts, a sign the Latin sets have.
constexpr std::string_view kRow =
    "\xB0\xC9\xCD Bitte dr\x81"
    "cken: \x84\x94\x81\x8E\x99\x9A\xE1 \xF8\xAB \xB3\xBB";

TEST(Glyphs, Utf8GivesTheUnicodeCharacters) {
  Shown s = Show(MakeGlyphs(AnsiCaps(8, true)), kRow);
  EXPECT_EQ(s.bytes, "░╔═ Bitte drücken: äöüÄÖÜß °½ │╗");
  EXPECT_EQ(s.set, std::string(kRow.size(), ' '));
}

TEST(Glyphs, LatinSetsGiveTheirLettersAndTheLineDrawingSetTheFrames) {
  TerminalCaps caps = AnsiCaps(8, false);
  caps.codeSet = CodeSet::kLatin1;
  Shown s = Show(MakeGlyphs(caps), kRow);
  EXPECT_EQ(s.bytes,
            "alq Bitte dr\xFC"
            "cken: \xE4\xF6\xFC\xC4\xD6\xDC\xDF \xB0\xBD xk");
  EXPECT_EQ(s.set, "LLL" + std::string(27, ' ') + "LL");
  caps.codeSet = CodeSet::kLatin9;  // has no 1/2
  s = Show(MakeGlyphs(caps), kRow);
  EXPECT_EQ(s.bytes,
            "alq Bitte dr\xFC"
            "cken: \xE4\xF6\xFC\xC4\xD6\xDC\xDF \xB0? xk");
  EXPECT_EQ(s.set, "LLL" + std::string(27, ' ') + "LL");
}

TEST(Glyphs, OtherSetsGiveTheLineDrawingSetAndAsciiStandIns) {
  Shown s = Show(MakeGlyphs(AnsiCaps(8, false)), kRow);
  EXPECT_EQ(s.bytes, "alq Bitte drucken: aouAOUs f? xk");
  EXPECT_EQ(s.set, "LLL" + std::string(24, ' ') + "L  LL");  // the degree sign too
  // Where the terminal has no line-drawing set, stand-ins alone.
  TerminalCaps bare = AnsiCaps(8, false);
  bare.acs.fill(0);
  s = Show(MakeGlyphs(bare), kRow);
  EXPECT_EQ(s.bytes, "#+= Bitte drucken: aouAOUs o? |+");
  EXPECT_EQ(s.set, std::string(kRow.size(), ' '));
}

// ansi's line-drawing table (in the terminfo entry as ncurses-base has it): code page 437
// bytes, and control bytes for the arrows.
TerminalCaps AnsiEntry(CodeSet set) {
  TerminalCaps caps = AnsiCaps(8, false);
  caps.codeSet = set;
  caps.smacs = "\x1b[11m";
  caps.rmacs = "\x1b[10m";
  caps.acs.fill(0);
  const std::string_view acsc =
      "+\x10,\x11-\x18.\x19"
      "0\xDB`\x04"
      "a\xB1"
      "f\xF8g\xF1h\xB0j\xD9k\xBFl\xDAm\xC0n\xC5o~p\xC4q\xC4"
      "r\xC4s_t\xC3u\xB4v\xC1w\xC2x\xB3y\xF3z\xF2{\xE3|\xD8}\x9C~\xFE";
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2)
    caps.acs[static_cast<unsigned char>(acsc[i])] = acsc[i + 1];
  return caps;
}

// The line-drawing table only where the code set has every byte it would send.
TEST(Glyphs, TheLineDrawingSetOnlyWhereTheCodeSetHasItsBytes) {
  struct Case {
    const char* name;
    TerminalCaps caps;
    bool decodesUtf8;
    GlyphChoice choice;
  };
  TerminalCaps noSet = AnsiCaps(8, false);
  noSet.smacs.clear();
  TerminalCaps latinVt100 = AnsiCaps(8, false);
  latinVt100.codeSet = CodeSet::kLatin1;
  const Case cases[] = {
      {"UTF-8 locale", AnsiCaps(8, true), false, GlyphChoice::kUnicode},
      {"a terminal that decodes UTF-8", AnsiCaps(8, false), true, GlyphChoice::kUnicode},
      {"ansi, ASCII", AnsiEntry(CodeSet::kOther), false, GlyphChoice::kPlain},
      {"ansi, Latin-1 (a C1 byte for the pound sign)", AnsiEntry(CodeSet::kLatin1), false,
       GlyphChoice::kPlain},
      {"ansi in a terminal that decodes UTF-8", AnsiEntry(CodeSet::kOther), true,
       GlyphChoice::kUnicode},
      {"VT100 letters, ASCII", AnsiCaps(8, false), false, GlyphChoice::kLineDrawing},
      {"VT100 letters, Latin-1", latinVt100, false, GlyphChoice::kLineDrawing},
      {"no line-drawing set", noSet, false, GlyphChoice::kPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseGlyphs(c.caps, c.decodesUtf8), c.choice);
  }
}

// ansi with LANG=C: frames and shades from ASCII, every byte one the code set has, so that
// no terminal drops a byte and shifts the row.
TEST(Glyphs, AnsiWithoutUtf8DrawsFramesFromAscii) {
  for (CodeSet set : {CodeSet::kOther, CodeSet::kLatin1}) {
    Shown s = Show(MakeGlyphs(AnsiEntry(set)), "\xB0\xC9\xCD\xBB\xDA\xC4\xBF\xB3\xDB");
    EXPECT_EQ(s.bytes, "#+=++-+|#");
    EXPECT_EQ(s.set, std::string(9, ' '));
  }
  Shown u = Show(MakeGlyphs(AnsiEntry(CodeSet::kOther), true), "\xC9\xCD\xBB");
  EXPECT_EQ(u.bytes, "╔═╗");
}

TEST(Glyphs, NoLatinSetSendsAControlByteOrAnythingAboveAscii) {
  for (CodeSet set : {CodeSet::kLatin1, CodeSet::kLatin9, CodeSet::kOther}) {
    TerminalCaps caps = AnsiCaps(8, false);
    caps.codeSet = set;
    GlyphTable glyphs = MakeGlyphs(caps);
    for (int c = 0; c < 256; ++c) {
      const Glyph& g = glyphs[c];
      ASSERT_EQ(g.length, 1) << c;
      auto b = static_cast<unsigned char>(g.bytes[0]);
      EXPECT_TRUE(b >= 0x20 && b != 0x7F && (b < 0x80 || b >= 0xA0)) << c;
      if (set == CodeSet::kOther) {
        EXPECT_LT(b, 0x80) << c;
      }
    }
  }
}

}  // namespace
