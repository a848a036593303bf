#include "devices/terminal/input_decoder.h"

#include <algorithm>

#include "devices/cp437.h"

namespace devices::terminal {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kLongestSequence = 32;

// Scan codes of the letter keys (US positions), which the keyboard gives with Alt held.
constexpr std::uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

constexpr Keystroke kEscKey{27, 0x01};
constexpr Keystroke kUp{0, 0x48}, kDown{0, 0x50}, kRight{0, 0x4D}, kLeft{0, 0x4B};
constexpr Keystroke kHome{0, 0x47}, kEnd{0, 0x4F}, kPgUp{0, 0x49}, kPgDn{0, 0x51};
constexpr Keystroke kIns{0, 0x52}, kDel{0, 0x53}, kBackTab{0, 0x0F};

Keystroke Function(int n) {  // F1..F12
  if (n <= 10) return {0, static_cast<std::uint8_t>(0x3A + n)};
  return {0, static_cast<std::uint8_t>(0x85 + (n - 11))};
}

// How many bytes a parse step used; 0: the sequence is unfinished.
using Used = std::size_t;

struct Output {
  InputDecoder& d;
  std::vector<InputEvent>& out;
  void Key(Keystroke k) { out.push_back({InputEvent::Kind::kKey, k, 0, 0, 0}); }
  void Break() { out.push_back({InputEvent::Kind::kBreak, {}, 0, 0, 0}); }
  void Mouse(int column, int row) {
    column = std::clamp(column, 1, 80);
    row = std::clamp(row, 1, 25);
    out.push_back({InputEvent::Kind::kMouse, {}, column, row, d.buttons});
  }
};

// One mouse report: button code as xterm gives it (without the classic offset).
void MouseReport(Output& o, int code, int column, int row, bool released, bool classic) {
  if (code & 64) return;  // the wheel
  int button = code & 3;
  bool motion = (code & 32) != 0;
  std::uint8_t bit = button == 0 ? 1 : button == 2 ? 2 : 0;
  if (!motion) {
    if (classic && button == 3) {
      o.d.buttons = 0;  // the classic release does not say which button
    } else if (released) {
      o.d.buttons &= static_cast<std::uint8_t>(~bit);
    } else {
      o.d.buttons |= bit;
    }
  }
  o.Mouse(column, row);
}

Used Text(Output& o, std::string_view s, bool final) {
  auto b = static_cast<unsigned char>(s[0]);
  switch (b) {
    case 0x03:
      o.Break();
      return 1;
    case 0x0D:
      o.Key({13, 0x1C});
      return 1;
    case 0x0A:
      o.Key({10, 0x1C});
      return 1;
    case 0x09:
      o.Key({9, 0x0F});
      return 1;
    case 0x08:
    case 0x7F:
      o.Key({8, 0x0E});
      return 1;
    case 0x00:
      o.Key({0, 0x03});
      return 1;
    default:
      break;
  }
  if (b < 0x80) {
    o.Key({b, 0});
    return 1;
  }
  if (!o.d.utf8) {
    int c = UnicodeToCp437(b);
    if (c >= 0x20) o.Key({static_cast<std::uint8_t>(c), 0});
    return 1;
  }
  std::size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  if (length == 1) return 1;  // a stray byte
  if (s.size() < length) return final ? 1 : 0;
  std::size_t pos = 0;
  char32_t cp = DecodeUtf8(s.substr(0, length), pos);
  if (cp == 0xFFFD) return pos;
  int c = UnicodeToCp437(cp);
  if (c >= 0x20) o.Key({static_cast<std::uint8_t>(c), 0});
  return pos;
}

// The final byte that CSI and SS3 sequences share: arrows, Home, End and F1 to F4.
bool CursorOrFunctionKey(Output& o, char fin) {
  switch (fin) {
    case 'A':
      o.Key(kUp);
      return true;
    case 'B':
      o.Key(kDown);
      return true;
    case 'C':
      o.Key(kRight);
      return true;
    case 'D':
      o.Key(kLeft);
      return true;
    case 'H':
      o.Key(kHome);
      return true;
    case 'F':
      o.Key(kEnd);
      return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      o.Key(Function(fin - 'P' + 1));
      return true;
    default:
      return false;
  }
}

// Esc [ ...: keys and mouse reports.
Used Csi(Output& o, std::string_view s) {
  if (s.size() < 3) return 0;
  if (s[2] == 'M') {  // classic mouse report: three bytes, each offset by 32
    if (s.size() < 6) return 0;
    auto at = [&](int i) { return static_cast<unsigned char>(s[i]) - 32; };
    MouseReport(o, at(3), at(4), at(5), false, true);
    return 6;
  }
  if (s[2] == '[') {  // the Linux console's F1 to F5
    if (s.size() < 4) return 0;
    if (s[3] >= 'A' && s[3] <= 'E') o.Key(Function(s[3] - 'A' + 1));
    return 4;
  }
  std::size_t i = 2;
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
         static_cast<unsigned char>(s[i]) <= 0x3F)
    ++i;
  if (i == s.size()) return s.size() > kLongestSequence ? s.size() : 0;
  auto fin = static_cast<unsigned char>(s[i]);
  if (fin < 0x40 || fin > 0x7E) return ~std::size_t{0};  // not a sequence
  std::string_view params = s.substr(2, i - 2);
  Used used = i + 1;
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
    if ((fin == 'M' || fin == 'm') && count == 3)
      MouseReport(o, numbers[0], numbers[1], numbers[2], fin == 'm', false);
    return used;
  }
  if (CursorOrFunctionKey(o, static_cast<char>(fin))) return used;
  switch (fin) {
    case 'Z':
      o.Key(kBackTab);
      break;
    case '~':
      switch (numbers[0]) {
        case 1:
        case 7:
          o.Key(kHome);
          break;
        case 2:
          o.Key(kIns);
          break;
        case 3:
          o.Key(kDel);
          break;
        case 4:
        case 8:
          o.Key(kEnd);
          break;
        case 5:
          o.Key(kPgUp);
          break;
        case 6:
          o.Key(kPgDn);
          break;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
          o.Key(Function(numbers[0] - 10));
          break;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
          o.Key(Function(numbers[0] - 11));
          break;
        case 23:
        case 24:
          o.Key(Function(numbers[0] - 12));
          break;
        default:
          break;
      }
      break;
    default:
      break;  // something we do not ask for
  }
  return used;
}

// Esc O x: the keys in the terminal's application mode.
Used Ss3(Output& o, std::string_view s) {
  if (s.size() < 3) return 0;
  if (!CursorOrFunctionKey(o, s[2]) && s[2] == 'M') o.Key({13, 0x1C});
  return 3;
}

// The longest key string of the description that s starts with, and whether s could still
// grow into a longer one.
std::pair<const std::pair<std::string, Keystroke>*, bool> MatchKeyString(const InputDecoder& d,
                                                                         std::string_view s) {
  const std::pair<std::string, Keystroke>* best = nullptr;
  bool longer = false;
  for (const auto& entry : d.keys) {
    const std::string& k = entry.first;
    if (s.size() >= k.size()) {
      if (s.substr(0, k.size()) == k && (best == nullptr || k.size() > best->first.size()))
        best = &entry;
    } else if (k.compare(0, s.size(), s) == 0) {
      longer = true;
    }
  }
  return {best, longer};
}

Used Escape(Output& o, std::string_view s, bool final) {
  if (s.size() == 1) {
    if (!final) return 0;
    o.Key(kEscKey);
    return 1;
  }
  auto [match, longer] = MatchKeyString(o.d, s);
  if (longer && !final) return 0;
  if (match != nullptr) {
    o.Key(match->second);
    return match->first.size();
  }
  char next = s[1];
  if (next == '[' || next == 'O') {
    Used used = next == '[' ? Csi(o, s) : Ss3(o, s);
    if (used != 0 && used != ~std::size_t{0}) return used;
    if (used == 0 && !final) return 0;
    if (next == 'O' && s.size() == 2) {  // nothing came after Esc O: Alt+O
      o.Key({0, kLetterScans['O' - 'A']});
      return 2;
    }
    o.Key(kEscKey);  // not a sequence after all: Esc, then the rest as typed
    return 1;
  }
  if (next == kEsc) {
    o.Key(kEscKey);
    return 1;
  }
  // Alt held: the terminal sends Esc before the key.
  char upper = next >= 'a' && next <= 'z' ? static_cast<char>(next - 32) : next;
  if (upper >= 'A' && upper <= 'Z') {
    o.Key({0, kLetterScans[upper - 'A']});
    return 2;
  }
  if (next >= '1' && next <= '9') {
    o.Key({0, static_cast<std::uint8_t>(0x78 + (next - '1'))});
    return 2;
  }
  if (next == '0') {
    o.Key({0, 0x81});
    return 2;
  }
  Used used = Text(o, s.substr(1), final);  // other keys with Alt come as they are
  return used == 0 ? 0 : used + 1;
}

void Parse(InputDecoder& d, bool final, std::vector<InputEvent>& out) {
  Output o{d, out};
  std::string_view s = d.pending;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::string_view rest = s.substr(pos);
    Used used = rest[0] == kEsc ? Escape(o, rest, final) : Text(o, rest, final);
    if (used == 0) break;
    pos += used;
  }
  d.pending.erase(0, pos);
}

}  // namespace

void Feed(InputDecoder& d, std::string_view bytes, Clock::time_point now,
          std::vector<InputEvent>& out) {
  if (bytes.empty()) return;
  Tick(d, now, out);  // what waited too long is complete before the new bytes
  d.pending.append(bytes);
  d.lastByte = now;
  Parse(d, false, out);
}

void Tick(InputDecoder& d, Clock::time_point now, std::vector<InputEvent>& out) {
  if (d.pending.empty() || now - d.lastByte < kEscapeWait) return;
  Parse(d, true, out);
  d.pending.clear();
}

std::optional<Clock::time_point> Deadline(const InputDecoder& d) {
  if (d.pending.empty()) return std::nullopt;
  return d.lastByte + kEscapeWait;
}

}  // namespace devices::terminal
