#include "devices/terminal/input_decoder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "devices/console.h"
#include "devices/cp437.h"
#include "devices/scan_codes.h"

namespace devices::terminal {

namespace {

constexpr char kEsc = '\x1b';
// Parameter bytes of a CSI sequence; a longer one is garbage, dropped whole.
constexpr std::size_t kLongestParameters = 32;
// Parameter bytes of an SS3 key ("Esc O 5 P").
constexpr std::size_t kLongestSs3Parameters = 4;

constexpr Keystroke kEscKey{27, scan::kEsc};
constexpr Keystroke kEnterKey{13, scan::kEnter};

// The keys that terminals send as sequences.
namespace key {
enum Special : int {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBackTab,
  kPadEnter,
  kSpecials,
  kNone = -1,
};
}  // namespace key

// Modifier bits as xterm counts them (its parameter is 1 + these).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

constexpr Keystroke Ext(std::uint8_t code) {
  return {0, code};
}

// Each special key alone, with Shift, with Ctrl and with Alt, as the PC keyboard's firmware
// gives it; Shift leaves the cursor keys as they are.
struct DosForms {
  Keystroke plain, shift, ctrl, alt;
};
constexpr std::array<DosForms, key::kSpecials> kDosKeys = [] {
  using namespace scan;
  std::array<DosForms, key::kSpecials> t{};
  t[key::kUp] = {Ext(kUp), Ext(kUp), Ext(kCtrlUp), Ext(kAltUp)};
  t[key::kDown] = {Ext(kDown), Ext(kDown), Ext(kCtrlDown), Ext(kAltDown)};
  t[key::kLeft] = {Ext(kLeft), Ext(kLeft), Ext(kCtrlLeft), Ext(kAltLeft)};
  t[key::kRight] = {Ext(kRight), Ext(kRight), Ext(kCtrlRight), Ext(kAltRight)};
  t[key::kHome] = {Ext(kHome), Ext(kHome), Ext(kCtrlHome), Ext(kAltHome)};
  t[key::kEnd] = {Ext(kEnd), Ext(kEnd), Ext(kCtrlEnd), Ext(kAltEnd)};
  t[key::kPgUp] = {Ext(kPgUp), Ext(kPgUp), Ext(kCtrlPgUp), Ext(kAltPgUp)};
  t[key::kPgDn] = {Ext(kPgDn), Ext(kPgDn), Ext(kCtrlPgDn), Ext(kAltPgDn)};
  t[key::kIns] = {Ext(kIns), Ext(kIns), Ext(kCtrlIns), Ext(kAltIns)};
  t[key::kDel] = {Ext(kDel), Ext(kDel), Ext(kCtrlDel), Ext(kAltDel)};
  for (int n = 1; n <= 12; ++n)
    t[key::kF1 + n - 1] = {Ext(F(n)), Ext(ShiftF(n)), Ext(CtrlF(n)), Ext(AltF(n))};
  t[key::kBackTab] = {Ext(kShiftTab), Ext(kShiftTab), Ext(kCtrlTab), Ext(kAltTab)};
  t[key::kPadEnter] = {kEnterKey, kEnterKey, {10, kEnter}, Ext(kAltPadEnter)};
  return t;
}();

// Alt before Ctrl before Shift, as the firmware decides.
Keystroke DosKey(int special, int mods) {
  const DosForms& f = kDosKeys[static_cast<std::size_t>(special)];
  if (mods & (kAlt | kMeta)) return f.alt;
  if (mods & kCtrl) return f.ctrl;
  if (mods & kShift) return f.shift;
  return f.plain;
}

// The final byte that CSI and SS3 keys share: arrows, Home, End and F1 to F4.
int LetterKey(char fin) {
  switch (fin) {
    case 'A':
      return key::kUp;
    case 'B':
      return key::kDown;
    case 'C':
      return key::kRight;
    case 'D':
      return key::kLeft;
    case 'H':
      return key::kHome;
    case 'F':
      return key::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return key::kF1 + (fin - 'P');
    default:
      return key::kNone;
  }
}

// rxvt's cursor keys with Shift (Esc [ a) and Ctrl (Esc O a): the arrows' letters in lower case.
int RxvtArrow(char fin) {
  return fin >= 'a' && fin <= 'd' ? LetterKey(static_cast<char>(fin - 'a' + 'A')) : key::kNone;
}

// Esc [ n ~: VT220, xterm, rxvt and the Linux console, with the modifier that the number
// itself means (rxvt and the console send Shift+F3..F10 as F13..F20; their Shift+F1 and F2
// are F11 and F12, which cannot be told apart).
struct NumberedKey {
  int number;
  int special;
  int mods;
};
constexpr NumberedKey kNumberedKeys[] = {
    {1, key::kHome, 0},     {2, key::kIns, 0},      {3, key::kDel, 0},      {4, key::kEnd, 0},
    {5, key::kPgUp, 0},     {6, key::kPgDn, 0},     {7, key::kHome, 0},     {8, key::kEnd, 0},
    {11, key::kF1, 0},      {12, key::kF2, 0},      {13, key::kF3, 0},      {14, key::kF4, 0},
    {15, key::kF5, 0},      {17, key::kF6, 0},      {18, key::kF7, 0},      {19, key::kF8, 0},
    {20, key::kF9, 0},      {21, key::kF10, 0},     {23, key::kF11, 0},     {24, key::kF12, 0},
    {25, key::kF3, kShift}, {26, key::kF4, kShift}, {28, key::kF5, kShift}, {29, key::kF6, kShift},
    {31, key::kF7, kShift}, {32, key::kF8, kShift}, {33, key::kF9, kShift}, {34, key::kF10, kShift},
};

// The final bytes of numbered keys: xterm's ~, and rxvt's for Shift, Ctrl and both.
int NumberedFinalMods(char fin) {
  switch (fin) {
    case '~':
      return 0;
    case '$':
      return kShift;
    case '^':
      return kCtrl;
    case '@':
      return kCtrl | kShift;
    default:
      return -1;
  }
}

// An xterm modifier parameter (1 + the bits; 0 or 1 for none), or -1 for a number that is no
// modifier (then the sequence was no key, a report of something else).
int ModifierParameter(int n) {
  if (n <= 1) return 0;
  if (n > 16) return -1;
  return n - 1;
}

// What a parse step made of the bytes at the start of the pending input.
struct Step {
  enum class Found {
    kUsed,        // its events are out and 'size' bytes are done with
    kUnfinished,  // the bytes may still grow into something: wait for more
    kNoKey,       // the bytes start no key sequence
  } found = Found::kUsed;
  std::size_t size = 0;
};

constexpr Step Used(std::size_t size) {
  return {Step::Found::kUsed, size};
}
constexpr Step kUnfinished{Step::Found::kUnfinished, 0};
constexpr Step kNoKey{Step::Found::kNoKey, 0};

struct Output {
  InputDecoder& d;
  std::vector<InputEvent>& out;
  int prefixMods = 0;  // Alt, when an extra Esc came before the sequence

  void Key(Keystroke k) { out.push_back({InputEvent::Kind::kKey, k, 0, 0, 0}); }
  void Break() { out.push_back({InputEvent::Kind::kBreak, {}, 0, 0, 0}); }
  void Suspend() { out.push_back({InputEvent::Kind::kSuspend, {}, 0, 0, 0}); }
  void Press(int special, int mods) {
    if (special != key::kNone && mods >= 0) Key(DosKey(special, mods | prefixMods));
  }
  // A key string of the terminal's description, which names the plain key.
  void Described(Keystroke k) {
    if (prefixMods != 0) {
      for (int special = 0; special < key::kSpecials; ++special) {
        const Keystroke& plain = kDosKeys[static_cast<std::size_t>(special)].plain;
        if (plain.character == k.character && plain.scan == k.scan) return Press(special, 0);
      }
    }
    Key(k);
  }
  void Mouse(int column, int row) {
    column = std::clamp(column, 1, kColumns);
    row = std::clamp(row, 1, kRows);
    out.push_back({InputEvent::Kind::kMouse, {}, column, row, d.buttons});
  }
};

// One mouse report: button code as xterm gives it (without the classic offset). Only the
// 80x25 picture takes clicks; a press beside it in a larger window is nothing, while motion
// stays at the picture's edge and a release counts anywhere, so no button is left held.
void MouseReport(Output& o, int code, int column, int row, bool released, bool classic) {
  if (code & (64 | 128)) return;  // the wheel and the extra buttons
  int button = code & 3;
  bool motion = (code & 32) != 0;
  bool release = classic ? button == 3 : released;
  bool inside = column >= 1 && column <= kColumns && row >= 1 && row <= kRows;
  if (!motion && !release && !inside) return;
  std::uint8_t bit = button == 0 ? 1 : button == 2 ? 2 : 0;
  if (!motion) {
    if (classic && release) {
      o.d.buttons = 0;  // the classic release does not say which button
    } else if (release) {
      o.d.buttons &= static_cast<std::uint8_t>(~bit);
    } else {
      o.d.buttons |= bit;
    }
  }
  o.Mouse(column, row);
}

void TypedCharacter(Output& o, char32_t cp) {
  int c = UnicodeToCp437(cp);
  if (c >= 0x20) o.Key({static_cast<std::uint8_t>(c), 0});
}

Step TypedText(Output& o, std::string_view s, bool final) {
  auto b = static_cast<unsigned char>(s[0]);
  if (b == o.d.interrupt) {
    o.Break();
    return Used(1);
  }
  if (b == o.d.suspend) {
    o.Suspend();
    return Used(1);
  }
  switch (b) {
    case 0x03:
      // Raw mode leaves 0x03 to us: Ctrl-Break unless the interrupt is another character.
      if (o.d.interrupt >= 0)
        o.Key({3, scan::kLetters['C' - 'A']});
      else
        o.Break();
      return Used(1);
    case 0x0D:
      o.Key(kEnterKey);
      return Used(1);
    case 0x0A:
      o.Key({10, scan::kEnter});
      return Used(1);
    case 0x09:
      o.Key({9, scan::kTab});
      return Used(1);
    case 0x08:
    case 0x7F:
      o.Key({8, scan::kBackspace});
      return Used(1);
    case 0x00:
      o.Key({0, scan::kCtrl2});
      return Used(1);
    default:
      break;
  }
  if (b < 0x80) {
    o.Key({b, 0});
    return Used(1);
  }
  if (o.d.codeSet != CodeSet::kUtf8) {
    TypedCharacter(o, FromLatinByte(o.d.codeSet, b));
    return Used(1);
  }
  std::size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  if (length == 1) return Used(1);  // a stray byte
  if (s.size() < length) return final ? Used(1) : kUnfinished;
  std::size_t pos = 0;
  char32_t cp = DecodeUtf8(s.substr(0, length), pos);
  if (cp != 0xFFFD) TypedCharacter(o, cp);
  return Used(pos);
}

bool ParameterByte(char c) {
  auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b <= 0x3F;
}

bool FinalByte(char c) {
  auto b = static_cast<unsigned char>(c);
  return b >= 0x40 && b <= 0x7E;
}

// rxvt ends a numbered key with Shift by '$', which is no final byte elsewhere: only right after
// the key's number.
bool RxvtShiftEnd(std::string_view s, std::size_t i) {
  if (s[i] != '$' || i == 2) return false;
  for (std::size_t j = 2; j < i; ++j)
    if (s[j] < '0' || s[j] > '9') return false;
  return true;
}

// The key of a CSI sequence with its final byte and numeric parameters.
void CsiKey(Output& o, char fin, const int (&numbers)[3], int count) {
  if (int special = LetterKey(fin); special != key::kNone) {
    if (count >= 2 && numbers[0] > 1) return;  // a report (cursor position ...), no key
    o.Press(special, ModifierParameter(count >= 2 ? numbers[1] : numbers[0]));
    return;
  }
  if (int special = RxvtArrow(fin); special != key::kNone) return o.Press(special, kShift);
  if (fin == 'Z') return o.Press(key::kBackTab, ModifierParameter(numbers[1]));
  int finalMods = NumberedFinalMods(fin);
  if (finalMods < 0) return;  // something we do not ask for
  const NumberedKey* k = std::find_if(std::begin(kNumberedKeys), std::end(kNumberedKeys),
                                      [&](const NumberedKey& n) { return n.number == numbers[0]; });
  if (k == std::end(kNumberedKeys)) return;
  int mods = ModifierParameter(numbers[1]);
  if (mods >= 0) o.Press(k->special, k->mods | finalMods | mods);
}

// Esc [ ...: keys and mouse reports.
Step Csi(Output& o, std::string_view s) {
  if (s.size() < 3) return kUnfinished;
  if (s[2] == 'M') {  // classic mouse report: three bytes, each offset by 32
    if (s.size() < 6) return kUnfinished;
    auto at = [&](int i) { return static_cast<unsigned char>(s[i]) - 32; };
    MouseReport(o, at(3), at(4), at(5), false, true);
    return Used(6);
  }
  if (s[2] == '[') {  // the Linux console's F1 to F5
    if (s.size() < 4) return kUnfinished;
    if (s[3] >= 'A' && s[3] <= 'E') o.Press(key::kF1 + (s[3] - 'A'), 0);
    return Used(4);
  }
  std::size_t i = 2;
  for (; i < s.size() && ParameterByte(s[i]) && !RxvtShiftEnd(s, i); ++i) {
    if (i - 2 == kLongestParameters) {
      o.d.discarding = true;  // the rest is dropped as it comes, however the reads split it
      return Used(i);
    }
  }
  if (i == s.size()) return kUnfinished;
  if (!FinalByte(s[i]) && !RxvtShiftEnd(s, i)) return kNoKey;
  std::string_view params = s.substr(2, i - 2);
  int numbers[3] = {0, 0, 0};
  int count = 0;
  bool sgrMouse = !params.empty() && params[0] == '<';
  for (char c : sgrMouse ? params.substr(1) : params) {
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      if (count <= 3) numbers[count - 1] = std::min(numbers[count - 1] * 10 + (c - '0'), 100000);
    } else if (c == ';') {
      ++count;
    }
  }
  if (sgrMouse) {
    if ((s[i] == 'M' || s[i] == 'm') && count == 3)
      MouseReport(o, numbers[0], numbers[1], numbers[2], s[i] == 'm', false);
  } else if (params.empty() || (params[0] >= '0' && params[0] <= ';')) {
    CsiKey(o, s[i], numbers, count);
  }
  return Used(i + 1);
}

// The numeric keypad in keypad-transmit mode (Esc O p ... Esc O y the digits, Esc O j ... o the
// signs and the point, as xterm, rxvt, st and the VT100 send them): the characters it types
// with NumLock on. None for another final byte.
std::optional<Keystroke> KeypadKey(char fin) {
  if (fin >= 'p' && fin <= 'y') {
    int digit = fin - 'p';
    return Keystroke{static_cast<std::uint8_t>('0' + digit),
                     scan::kPadDigits[static_cast<std::size_t>(digit)]};
  }
  switch (fin) {
    case 'j':
      return Keystroke{'*', scan::kPadStar};
    case 'k':
      return Keystroke{'+', scan::kPadPlus};
    case 'l':
      return Keystroke{',', 0};
    case 'm':
      return Keystroke{'-', scan::kPadMinus};
    case 'n':
      return Keystroke{'.', scan::kPadPoint};
    case 'o':
      return Keystroke{'/', scan::kPadSlash};
    case 'X':
      return Keystroke{'=', 0};
    default:
      return std::nullopt;
  }
}

// Esc O x: the keys in the terminal's application and keypad-transmit modes, some with a
// modifier before the final byte (Esc O 2 P).
Step Ss3(Output& o, std::string_view s) {
  std::size_t i = 2;
  int modifier = 0;
  for (; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';'); ++i) {
    if (i - 2 == kLongestSs3Parameters) return kNoKey;
    modifier = s[i] == ';' ? 0 : modifier * 10 + (s[i] - '0');
  }
  if (i == s.size()) return kUnfinished;
  char fin = s[i];
  if (!FinalByte(fin)) return kNoKey;
  int mods = ModifierParameter(modifier);
  if (int special = LetterKey(fin); special != key::kNone) {
    o.Press(special, mods);
  } else if (int arrow = RxvtArrow(fin); arrow != key::kNone) {
    o.Press(arrow, kCtrl);
  } else if (fin == 'M') {
    o.Press(key::kPadEnter, mods);
  } else if (std::optional<Keystroke> pad = KeypadKey(fin)) {
    o.Key(*pad);
  }
  return Used(i + 1);
}

// The longest key string of the description that s starts with, and whether s could still
// grow into a longer one.
std::pair<const KeyString*, bool> MatchKeyString(const InputDecoder& d, std::string_view s) {
  const KeyString* best = nullptr;
  bool longer = false;
  for (const KeyString& entry : d.keys) {
    const std::string& k = entry.bytes;
    if (s.size() >= k.size()) {
      if (s.substr(0, k.size()) == k && (best == nullptr || k.size() > best->bytes.size()))
        best = &entry;
    } else if (k.compare(0, s.size(), s) == 0) {
      longer = true;
    }
  }
  return {best, longer};
}

// A key's sequence at the start of s (which starts with Esc): a key string of the
// description, CSI or SS3.
Step KeySequence(Output& o, std::string_view s, bool final) {
  auto [match, longer] = MatchKeyString(o.d, s);
  if (longer && !final) return kUnfinished;
  if (match != nullptr) {
    if (match->key) o.Described(*match->key);
    return Used(match->bytes.size());
  }
  if (s.size() < 2) return final ? kNoKey : kUnfinished;
  if (s[1] != '[' && s[1] != 'O') return kNoKey;
  Step step = s[1] == '[' ? Csi(o, s) : Ss3(o, s);
  if (step.found == Step::Found::kUnfinished && final) return kNoKey;
  return step;
}

bool MouseReportAhead(std::string_view s) {
  return s.size() >= 3 && s[1] == '[' && (s[2] == '<' || s[2] == 'M');
}

// A step over bytes that came after one more byte (the Esc of Alt).
Step AfterPrefix(Step step) {
  if (step.found == Step::Found::kUsed) ++step.size;
  return step;
}

Step Escape(Output& o, std::string_view s, bool final) {
  if (s.size() == 1) {
    if (!final) return kUnfinished;
    o.Key(kEscKey);
    return Used(1);
  }
  Step step = KeySequence(o, s, final);
  if (step.found != Step::Found::kNoKey) return step;
  char next = s[1];
  if (next == 'O') {  // nothing that makes a key came after Esc O: Alt+O
    o.Key(Ext(scan::AltLetter('O')));
    return Used(2);
  }
  if (next == kEsc) {
    // rxvt sends Alt with a special key as Esc before the key's sequence.
    std::string_view inner = s.substr(1);
    if (!MouseReportAhead(inner) || MatchKeyString(o.d, inner).first != nullptr) {
      Output alt{o.d, o.out, kAlt};
      Step inside = KeySequence(alt, inner, final);
      if (inside.found != Step::Found::kNoKey) return AfterPrefix(inside);
    }
  }
  if (next == '[' || next == kEsc) {
    o.Key(kEscKey);  // not a sequence after all: Esc, then the rest as typed
    return Used(1);
  }
  // Alt held: the terminal sends Esc before the key.
  if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
    o.Key(Ext(scan::AltLetter(next)));
    return Used(2);
  }
  if (next >= '0' && next <= '9') {
    o.Key(Ext(scan::AltDigit(next)));
    return Used(2);
  }
  return AfterPrefix(TypedText(o, s.substr(1), final));  // other keys with Alt come as they are
}

void Parse(InputDecoder& d, bool final, std::vector<InputEvent>& out) {
  Output o{d, out};
  std::string_view s = d.pending;
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (d.discarding) {
      if (ParameterByte(s[pos])) {
        ++pos;
        continue;
      }
      d.discarding = false;
      if (FinalByte(s[pos])) {
        ++pos;
        continue;
      }
    }
    std::string_view rest = s.substr(pos);
    Step step = rest[0] == kEsc ? Escape(o, rest, final) : TypedText(o, rest, final);
    if (step.found != Step::Found::kUsed) break;
    pos += step.size;
  }
  d.pending.erase(0, pos);
}

// How the built-in forms alone read a whole string: as one key, as a sequence that is no key,
// or not as one sequence at all.
struct BuiltInReading {
  bool whole = false;
  std::optional<Keystroke> key;
};

BuiltInReading ReadBuiltIn(std::string_view s) {
  InputDecoder scratch;
  std::vector<InputEvent> events;
  Output o{scratch, events};
  Step step = KeySequence(o, s, true);
  BuiltInReading r;
  r.whole = step.found == Step::Found::kUsed && step.size == s.size() && events.size() <= 1 &&
            (events.empty() || events[0].kind == InputEvent::Kind::kKey);
  if (r.whole && !events.empty()) r.key = events[0].key;
  return r;
}

bool IsF1(const std::optional<Keystroke>& k) {
  return k && k->character == 0 && k->scan == scan::kF1;
}

bool IsFunctionKey(const std::optional<Keystroke>& k) {
  if (!k || k->character != 0) return false;
  for (int n = 1; n <= 12; ++n)
    for (std::uint8_t code : {scan::F(n), scan::ShiftF(n), scan::CtrlF(n), scan::AltF(n)})
      if (k->scan == code) return true;
  return false;
}

// The keys that a capability's name gives.
struct NamedSpecial {
  std::string_view name;
  int special;
};
constexpr NamedSpecial kPlainNames[] = {
    {"kcuu1", key::kUp},
    {"kcud1", key::kDown},
    {"kcub1", key::kLeft},
    {"kcuf1", key::kRight},
    {"khome", key::kHome},
    {"kend", key::kEnd},
    {"kpp", key::kPgUp},
    {"knp", key::kPgDn},
    {"kich1", key::kIns},
    {"kdch1", key::kDel},
    {"kcbt", key::kBackTab},
    {"kent", key::kPadEnter},
    // The VT220's Find and Select sit where the PC keyboard has Home and End.
    {"kfnd", key::kHome},
    {"kslt", key::kEnd},
};
// With a modifier: alone Shift, with a digit the modifier it numbers as xterm does (kUP5 Ctrl).
constexpr NamedSpecial kModifiedNames[] = {
    {"kUP", key::kUp},    {"kDN", key::kDown},
    {"kLFT", key::kLeft}, {"kRIT", key::kRight},
    {"kHOM", key::kHome}, {"kEND", key::kEnd},
    {"kPRV", key::kPgUp}, {"kNXT", key::kPgDn},
    {"kIC", key::kIns},   {"kDC", key::kDel},
    {"kri", key::kUp},    {"kind", key::kDown},  // scrolling back and on: Shift with the arrows
};

// A number at the end of a name from 'from' on, or -1.
int NameNumber(std::string_view name, std::size_t from) {
  if (name.size() <= from || name.size() > from + 2) return -1;
  int n = 0;
  for (char c : name.substr(from)) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<Keystroke> KeyOfName(std::string_view name) {
  for (const NamedSpecial& n : kPlainNames)
    if (name == n.name) return DosKey(n.special, 0);
  for (const NamedSpecial& n : kModifiedNames) {
    if (name.substr(0, n.name.size()) != n.name) continue;
    if (name.size() == n.name.size()) return DosKey(n.special, kShift);
    int digit = NameNumber(name, n.name.size());
    if (n.name[1] >= 'A' && n.name[1] <= 'Z' && name.size() == n.name.size() + 1 && digit >= 2 &&
        digit <= 8)
      return DosKey(n.special, digit - 1);
  }
  if (int n = NameNumber(name, 2); name.substr(0, 2) == "kf" && n >= 1 && n <= 12)
    return DosKey(key::kF1 + n - 1, 0);
  return std::nullopt;
}

// kf13 to kf63 as the descriptions number them: twelve keys per modifier.
std::optional<Keystroke> NumberedFunctionKey(int n) {
  static constexpr int kMods[] = {0, kShift, kCtrl, kCtrl | kShift, kAlt, kAlt | kShift};
  return DosKey(key::kF1 + (n - 1) % 12, kMods[(n - 1) / 12]);
}

// The keypad's own capabilities (ka1 upper left ... kp5, kpADD): in keypad-transmit mode they
// are the keys that type the keypad's characters.
bool KeypadName(std::string_view name) {
  static constexpr std::string_view kNames[] = {"ka1",   "ka3",   "kb2",   "kc1",
                                                "kc3",   "kpADD", "kpCMA", "kpDIV",
                                                "kpDOT", "kpMUL", "kpSUB", "kpZRO"};
  for (std::string_view n : kNames)
    if (name == n) return true;
  return name.size() == 3 && name.substr(0, 2) == "kp" && name[2] >= '0' && name[2] <= '9';
}

std::optional<Keystroke> KeyOfString(const KeyCapString& k) {
  if (std::optional<Keystroke> named = KeyOfName(k.name)) return named;
  if (KeypadName(k.name)) {
    BuiltInReading builtIn = ReadBuiltIn(k.bytes);
    if (builtIn.key && builtIn.key->character != 0) return builtIn.key;
    return std::nullopt;
  }
  int n = NameNumber(k.name, 2);
  BuiltInReading builtIn = ReadBuiltIn(k.bytes);
  if (k.name.rfind("kf", 0) != 0 || n <= 12 || n > 63) {
    // A capability of no key here (st's delete-line, kdl1, is its Ctrl+Delete) that the
    // built-in forms read as a cursor or editing key is that key; a function key it is not.
    if (builtIn.key && builtIn.key->character == 0 && !IsFunctionKey(builtIn.key))
      return builtIn.key;
    return std::nullopt;
  }
  if (IsFunctionKey(builtIn.key) && !IsF1(builtIn.key)) return builtIn.key;
  return NumberedFunctionKey(n);
}

}  // namespace

void Feed(InputDecoder& d, std::string_view bytes, Clock::time_point now,
          std::vector<InputEvent>& out) {
  if (bytes.empty()) return;
  Tick(d, now, out);  // what waited too long is complete before the new bytes
  if (d.codeSet == CodeSet::kUtf8) {
    d.pending.append(bytes);
  } else {
    // An 8-bit terminal may send CSI and SS3 as single bytes, which no Latin set types.
    for (char c : bytes) {
      if (c == '\x9b')
        d.pending += "\x1b[";
      else if (c == '\x8f')
        d.pending += "\x1bO";
      else
        d.pending += c;
    }
  }
  d.lastByte = now;
  Parse(d, false, out);
}

void Tick(InputDecoder& d, Clock::time_point now, std::vector<InputEvent>& out) {
  if (now - d.lastByte < d.escapeWait) return;
  d.discarding = false;  // an over-long sequence that never ended
  if (d.pending.empty()) return;
  Parse(d, true, out);
  d.pending.clear();
}

std::optional<Clock::time_point> Deadline(const InputDecoder& d) {
  if (d.pending.empty()) return std::nullopt;
  return d.lastByte + d.escapeWait;
}

void ReleaseButtons(InputDecoder& d) {
  d.buttons = 0;
}

std::vector<KeyString> ReadKeyStrings(const std::vector<KeyCapString>& strings) {
  std::vector<KeyString> keys;
  for (const KeyCapString& k : strings) keys.push_back({k.bytes, KeyOfString(k)});
  // Where two names share a string, the one that gives a key counts.
  std::stable_partition(keys.begin(), keys.end(),
                        [](const KeyString& k) { return k.key.has_value(); });
  return keys;
}

std::chrono::milliseconds EscapeWaitFrom(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return kEscapeWait;
  char* end = nullptr;
  errno = 0;
  long ms = std::strtol(escdelay, &end, 0);
  if (errno != 0 || end == escdelay || *end != '\0' || ms < 0 || ms > INT_MAX) return kEscapeWait;
  return std::chrono::milliseconds(ms);
}

}  // namespace devices::terminal
