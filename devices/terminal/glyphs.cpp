#include "devices/terminal/glyphs.h"

#include <array>
#include <string_view>

#include "devices/cp437.h"

namespace devices::terminal {

namespace {

// Stand-ins for 0x00..0x1F and 0x80..0xFF, in code page order; 0x7F is '^'.
constexpr std::string_view kLowStandIns = " oo*****#oo????*><|!PS-|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--?\?!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "asGpSsutFOOd8fen=+><()/~o..vn2# ";
static_assert(kLowStandIns.size() == 32 && kHighStandIns.size() == 128);

// The VT100 line-drawing letters and the code page 437 bytes each stands for: single and
// double lines alike, every shade as the checkerboard, every block as the solid block.
struct LetterBytes {
  char letter;
  std::string_view bytes;
};
constexpr LetterBytes kLetterBytes[] = {
    {'x', "\xB3\xBA"},
    {'q', "\xC4\xCD"},
    {'l', "\xDA\xC9\xD5\xD6"},
    {'k', "\xBF\xBB\xB8\xB7"},
    {'m', "\xC0\xC8\xD4\xD3"},
    {'j', "\xD9\xBC\xBE\xBD"},
    {'t', "\xC3\xCC\xC6\xC7"},
    {'u', "\xB4\xB9\xB5\xB6"},
    {'v', "\xC1\xCA\xCF\xD0"},
    {'w', "\xC2\xCB\xD1\xD2"},
    {'n', "\xC5\xCE\xD7\xD8"},
    {'a', "\xB0\xB1\xB2"},
    {'0', "\xDB\xDC\xDD\xDE\xDF"},
    {'f', "\xF8"},
    {'g', "\xF1"},
    {'~', "\x07\xF9\xFA"},
    {'`', "\x04"},
    {'+', "\x10\x1A"},
    {',', "\x11\x1B"},
    {'-', "\x18\x1E"},
    {'.', "\x19\x1F"},
    {'y', "\xF3"},
    {'z', "\xF2"},
    {'{', "\xE3"},
    {'}', "\x9C"},
};

constexpr std::array<char, 256> kLineDrawingLetters = [] {
  std::array<char, 256> letters{};
  for (const LetterBytes& l : kLetterBytes)
    for (char b : l.bytes) letters[static_cast<unsigned char>(b)] = l.letter;
  return letters;
}();

}  // namespace

char LineDrawingLetter(std::uint8_t c) {
  return kLineDrawingLetters[c];
}

char PlainStandIn(std::uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c < 0x20) return kLowStandIns[c];
  if (c == 0x7F) return '^';
  return kHighStandIns[c - 0x80];
}

namespace {

// Whether a byte is a printable character of the code set: ASCII, and the Latin sets' upper
// half above their control characters.
bool Printable(CodeSet set, unsigned char b) {
  if (b >= 0x20 && b < 0x7F) return true;
  return (set == CodeSet::kLatin1 || set == CodeSet::kLatin9) && b >= 0xA0;
}

}  // namespace

GlyphChoice ChooseGlyphs(const TerminalCaps& caps, bool terminalDecodesUtf8) {
  if (caps.codeSet == CodeSet::kUtf8 || terminalDecodesUtf8) return GlyphChoice::kUnicode;
  if (caps.smacs.empty()) return GlyphChoice::kPlain;
  bool any = false;
  for (const LetterBytes& l : kLetterBytes) {
    char mapped = caps.acs[static_cast<unsigned char>(l.letter)];
    if (mapped == 0) continue;
    if (!Printable(caps.codeSet, static_cast<unsigned char>(mapped))) return GlyphChoice::kPlain;
    any = true;
  }
  return any ? GlyphChoice::kLineDrawing : GlyphChoice::kPlain;
}

GlyphTable MakeGlyphs(const TerminalCaps& caps, bool terminalDecodesUtf8) {
  GlyphChoice choice = ChooseGlyphs(caps, terminalDecodesUtf8);
  GlyphTable table;
  for (int c = 0; c < 256; ++c) {
    Glyph& g = table[c];
    auto byte = static_cast<std::uint8_t>(c);
    char32_t cp = kCp437ToUnicode[byte];
    if (choice == GlyphChoice::kUnicode) {
      std::string s;
      AppendUtf8(s, cp);
      g.length = static_cast<std::uint8_t>(s.size());
      for (std::size_t i = 0; i < s.size() && i < 4; ++i) g.bytes[i] = s[i];
      continue;
    }
    // A Latin terminal has the letters (ä, ß, é ...) and a few signs itself.
    int latin = LatinByte(caps.codeSet, cp);
    if (latin >= 0) {
      g.bytes[0] = static_cast<char>(latin);
      continue;
    }
    char letter = choice == GlyphChoice::kLineDrawing ? LineDrawingLetter(byte) : 0;
    char mapped = letter != 0 ? caps.acs[static_cast<unsigned char>(letter)] : 0;
    if (mapped != 0) {
      g.bytes[0] = mapped;
      g.lineDrawing = true;
    } else {
      g.bytes[0] = PlainStandIn(byte);
    }
  }
  return table;
}

}  // namespace devices::terminal
