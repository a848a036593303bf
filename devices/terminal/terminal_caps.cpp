#include "devices/terminal/terminal_caps.h"

#include <term.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace devices::terminal {

namespace {

// tigetstr gives null for an absent capability and (char*)-1 for a name that is no string.
std::string StringCap(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return WithoutDelays(s);
}

void FillAcs(TerminalCaps& caps, const std::string& acsc) {
  caps.acs.fill(0);
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    unsigned char from = static_cast<unsigned char>(acsc[i]);
    if (from < 128) caps.acs[from] = acsc[i + 1];
  }
}

// C1 introducers as 7-bit sequences, so that a key string reads the same in either form.
std::string SevenBit(std::string s) {
  if (s.empty()) return s;
  if (s[0] == '\x9b') return s.replace(0, 1, "\x1b[");
  if (s[0] == '\x8f') return s.replace(0, 1, "\x1bO");
  return s;
}

// The extended key capabilities that descriptions use, beside the standard ones: the cursor
// and editing keys with modifiers (2 Shift ... 8 Ctrl+Alt+Shift, as xterm numbers them), the
// keypad's keys and the focus reports.
std::vector<std::string> ExtendedKeyNames() {
  std::vector<std::string> names;
  for (const char* base : {"kDC", "kDN", "kEND", "kHOM", "kIC", "kLFT", "kNXT", "kPRV", "kRIT",
                           "kUP", "kBEG", "kFND"}) {
    names.emplace_back(base);
    for (char n = '2'; n <= '8'; ++n) names.push_back(std::string(base) + n);
  }
  for (int n = 1; n <= 63; ++n) names.push_back("kF" + std::to_string(n));
  for (char n = '0'; n <= '9'; ++n) names.push_back(std::string("kp") + n);
  for (const char* name : {"ka2", "kb1", "kb3", "kc2", "kcbt2", "kpADD", "kpCMA", "kpDIV", "kpDOT",
                           "kpMUL", "kpNUM", "kpSUB", "kpZRO", "kxIN", "kxOUT"})
    names.emplace_back(name);
  return names;
}

// st outside keypad-transmit mode (before the mode is in force, or after something else turned
// it off) sends its editing keys as editing commands; none of them is another key there.
constexpr std::pair<const char*, const char*> kStOutsideKeypadMode[] = {
    {"kdch1", "\x1b[P"},  {"kDC5", "\x1b[M"},  {"kDC", "\x1b[2K"},
    {"kich1", "\x1b[4h"}, {"kIC", "\x1b[4l"},  {"kIC5", "\x1b[L"},
    {"kHOM", "\x1b[2J"},  {"kEND5", "\x1b[J"}, {"kEND", "\x1b[K"},
};

bool IsSt(const std::string& name) {
  return name == "st" || name.rfind("st-", 0) == 0 || name.rfind("stterm", 0) == 0 ||
         name == "simpleterm";
}

void AddKeyString(TerminalCaps& caps, const char* name) {
  std::string s = SevenBit(StringCap(name));
  if (s.size() < 2 || s[0] != '\x1b') return;  // other control bytes are keys of their own
  for (const KeyCapString& k : caps.keys)
    if (k.name == name) return;
  caps.keys.push_back({name, s});
}

// Every key string of the loaded description: the standard capabilities in their order, then
// the extended ones.
void LoadKeyStrings(TerminalCaps& caps) {
  for (int i = 0; strnames[i] != nullptr; ++i) {
    std::string_view name = strnames[i];
    if (name.size() >= 2 && name[0] == 'k' && name != "kmous") AddKeyString(caps, strnames[i]);
  }
  for (const std::string& name : ExtendedKeyNames()) AddKeyString(caps, name.c_str());
}

template <typename Names>
bool NameStartsWithAny(const std::string& name, const Names& prefixes) {
  for (const char* p : prefixes)
    if (name.rfind(p, 0) == 0) return true;
  return false;
}

// Terminals that report the mouse as xterm does, for descriptions that do not say.
constexpr const char* kMouseNames[] = {"xterm",   "rxvt",  "screen",  "tmux", "alacritty",
                                       "kitty",   "foot",  "wezterm", "vte",  "gnome",
                                       "konsole", "putty", "st-"};

bool NoColorSet() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && *v != '\0';
}

// Whether the mouse is asked for, from the description (kmous, XM) or the name.
void DecideMouse(TerminalCaps& caps, const std::string& mouseModes) {
  caps.sgrMouse = caps.mouseKey == "\x1b[<" || mouseModes.find("1006") != std::string::npos;
  caps.mouseDescribed = !caps.mouseKey.empty() || !mouseModes.empty();
  if (IsSt(caps.name)) {
    for (const auto& [name, bytes] : kStOutsideKeypadMode) caps.keys.push_back({name, bytes});
    caps.sgrMouse = true;  // st sends SGR reports when asked, so Esc [ M can be its key
  }
  caps.mouse = caps.mouseDescribed || NameStartsWithAny(caps.name, kMouseNames);
  // A key that starts like a classic report takes it: then only SGR reports are readable.
  if (ClassicMouseUnreadable(caps)) caps.mouse = caps.sgrMouse;
}

}  // namespace

bool ClassicMouseUnreadable(const TerminalCaps& caps) {
  for (const KeyCapString& k : caps.keys)
    if (k.bytes == "\x1b[M") return true;
  return false;
}

bool Monochrome(const TerminalCaps& caps) {
  return caps.colours < 8 || caps.noColor;
}

std::string WithoutDelays(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      std::size_t end = i + 2;
      while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.' ||
                                s[end] == '*' || s[end] == '/'))
        ++end;
      if (end < s.size() && s[end] == '>' && end > i + 2) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string Expand(const std::string& capability, int p1, int p2) {
  if (capability.empty()) return {};
  const char* s = tparm(capability.c_str(), static_cast<long>(p1), static_cast<long>(p2), 0L, 0L,
                        0L, 0L, 0L, 0L, 0L);
  return s != nullptr ? WithoutDelays(s) : std::string();
}

// g++ 12 at -O3 reports an overlapping copy in std::string's assignment of a literal, which
// cannot overlap (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TerminalCaps AnsiCaps(int colours, bool utf8) {
  TerminalCaps caps;
  caps.name = "ansi";
  caps.colours = colours;
  caps.codeSet = utf8 ? CodeSet::kUtf8 : CodeSet::kOther;
  caps.cup = "\x1b[%i%p1%d;%p2%dH";
  caps.right = "\x1b[%p1%dC";
  caps.sgr0 = "\x1b[m";
  caps.bold = "\x1b[1m";
  caps.blink = "\x1b[5m";
  caps.underline = "\x1b[4m";
  caps.reverse = "\x1b[7m";
  if (colours >= 16) {
    caps.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    caps.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  } else if (colours >= 8) {
    caps.setaf = "\x1b[3%p1%dm";
    caps.setab = "\x1b[4%p1%dm";
  }
  caps.smacs = "\x1b(0";
  caps.rmacs = "\x1b(B";
  FillAcs(caps, "``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~++,,--..00");
  caps.civis = "\x1b[?25l";
  caps.cnorm = "\x1b[?25h";
  caps.clear = "\x1b[H\x1b[2J";
  caps.beep = "\a";
  caps.insertCharacter = "\x1b[@";
  caps.insertOn = "\x1b[4h";
  caps.insertOff = "\x1b[4l";
  caps.clearToEnd = "\x1b[K";
  caps.backColourErase = true;
  return caps;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {
// An unknown terminal is almost always an ANSI one.
TerminalCaps UnknownTerminalCaps(const char* term, CodeSet codeSet) {
  TerminalCaps caps = AnsiCaps(8);
  caps.codeSet = codeSet;
  caps.name = term != nullptr ? term : "";
  caps.noColor = NoColorSet();
  caps.xtermLike = caps.name.rfind("xterm", 0) == 0;
  return caps;
}
}  // namespace

bool LoadCaps(const char* term, int fd, TerminalCaps& caps, std::string& error) {
  CodeSet codeSet = LocaleCodeSet();
  int status = 0;
  if (term == nullptr || *term == '\0' || setupterm(term, fd, &status) != 0) {
    // A description found but refused (a generic one) is kept all the same.
    if (cur_term != nullptr) del_curterm(set_curterm(nullptr));
    caps = UnknownTerminalCaps(term, codeSet);
    return true;
  }
  caps = TerminalCaps{};
  caps.name = term;
  caps.codeSet = codeSet;
  caps.noColor = NoColorSet();
  int colours = tigetnum("colors");
  caps.colours = colours > 0 ? colours : 0;
  caps.autoMargin = tigetflag("am") > 0;
  caps.eatNewline = tigetflag("xenl") > 0;
  caps.cup = StringCap("cup");
  if (caps.cup.empty() || tigetflag("hc") > 0) {
    del_curterm(set_curterm(nullptr));
    error = "the terminal cannot move its cursor";
    return false;
  }
  caps.right = StringCap("cuf");
  caps.sgr0 = StringCap("sgr0");
  caps.bold = StringCap("bold");
  caps.blink = StringCap("blink");
  caps.underline = StringCap("smul");
  caps.reverse = StringCap("rev");
  caps.setaf = StringCap("setaf");
  caps.setab = StringCap("setab");
  if (caps.setaf.empty() || caps.setab.empty()) caps.colours = 0;
  caps.smacs = StringCap("smacs");
  caps.rmacs = StringCap("rmacs");
  caps.enacs = StringCap("enacs");
  if (!caps.smacs.empty() && !caps.rmacs.empty()) FillAcs(caps, StringCap("acsc"));
  caps.civis = StringCap("civis");
  caps.cnorm = StringCap("cnorm");
  caps.smkx = StringCap("smkx");
  caps.rmkx = StringCap("rmkx");
  caps.clear = StringCap("clear");
  caps.beep = StringCap("bel");
  caps.insertCharacter = StringCap("ich1");
  if (caps.insertCharacter.empty()) caps.insertCharacter = Expand(StringCap("ich"), 1);
  caps.insertOn = StringCap("smir");
  caps.insertOff = StringCap("rmir");
  caps.clearToEnd = StringCap("el");
  caps.backColourErase = tigetflag("bce") > 0;
  LoadKeyStrings(caps);
  caps.mouseKey = SevenBit(StringCap("kmous"));
  std::string mouseModes = StringCap("XM");
  caps.xtermLike = tigetflag("XT") > 0 || caps.name.rfind("xterm", 0) == 0;
  // Everything is copied: the description itself is not kept.
  del_curterm(set_curterm(nullptr));
  DecideMouse(caps, mouseModes);
  return true;
}

}  // namespace devices::terminal
