#include "devices/terminal/glyphs.h"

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

}  // namespace

char LineDrawingLetter(std::uint8_t c) {
  switch (c) {
    case 0xB3:
    case 0xBA:
      return 'x';
    case 0xC4:
    case 0xCD:
      return 'q';
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return 'l';
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7:
      return 'k';
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3:
      return 'm';
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD:
      return 'j';
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7:
      return 't';
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6:
      return 'u';
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
      return 'v';
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
      return 'w';
    case 0xC5:
    case 0xCE:
    case 0xD7:
    case 0xD8:
      return 'n';
    case 0xB0:
      return 'h';
    case 0xB1:
    case 0xB2:
      return 'a';
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return '0';
    case 0xF8:
      return 'f';
    case 0xF1:
      return 'g';
    case 0x07:
    case 0xF9:
    case 0xFA:
      return '~';
    case 0x04:
      return '`';
    case 0x10:
    case 0x1A:
      return '+';
    case 0x11:
    case 0x1B:
      return ',';
    case 0x18:
    case 0x1E:
      return '-';
    case 0x19:
    case 0x1F:
      return '.';
    case 0xF3:
      return 'y';
    case 0xF2:
      return 'z';
    case 0xE3:
      return '{';
    case 0x9C:
      return '}';
    default:
      return 0;
  }
}

char PlainStandIn(std::uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c < 0x20) return kLowStandIns[c];
  if (c == 0x7F) return '^';
  return kHighStandIns[c - 0x80];
}

GlyphTable MakeGlyphs(const TerminalCaps& caps) {
  GlyphTable table;
  for (int c = 0; c < 256; ++c) {
    Glyph& g = table[c];
    auto byte = static_cast<std::uint8_t>(c);
    if (caps.utf8) {
      std::string s;
      AppendUtf8(s, kCp437ToUnicode[byte]);
      g.length = static_cast<std::uint8_t>(s.size());
      for (std::size_t i = 0; i < s.size() && i < 4; ++i) g.bytes[i] = s[i];
      continue;
    }
    char letter = LineDrawingLetter(byte);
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
