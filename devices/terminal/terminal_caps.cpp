#include "devices/terminal/terminal_caps.h"

#include <term.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "devices/scan_codes.h"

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

struct KeyCap {
  const char* name;
  Keystroke key;
};

constexpr KeyCap kKeyCaps[] = {
    {"kcuu1", {0, scan::kUp}},    {"kcud1", {0, scan::kDown}},    {"kcub1", {0, scan::kLeft}},
    {"kcuf1", {0, scan::kRight}}, {"khome", {0, scan::kHome}},    {"kend", {0, scan::kEnd}},
    {"kpp", {0, scan::kPgUp}},    {"knp", {0, scan::kPgDn}},      {"kich1", {0, scan::kIns}},
    {"kdch1", {0, scan::kDel}},   {"kf1", {0, scan::F(1)}},       {"kf2", {0, scan::F(2)}},
    {"kf3", {0, scan::F(3)}},     {"kf4", {0, scan::F(4)}},       {"kf5", {0, scan::F(5)}},
    {"kf6", {0, scan::F(6)}},     {"kf7", {0, scan::F(7)}},       {"kf8", {0, scan::F(8)}},
    {"kf9", {0, scan::F(9)}},     {"kf10", {0, scan::F(10)}},     {"kf11", {0, scan::F(11)}},
    {"kf12", {0, scan::F(12)}},   {"kcbt", {0, scan::kShiftTab}}, {"kent", {13, scan::kEnter}},
};

bool NameStartsWithAny(const std::string& name, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes)
    if (name.rfind(p, 0) == 0) return true;
  return false;
}

bool NoColorSet() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && *v != '\0';
}

}  // namespace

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

bool LoadCaps(const char* term, int fd, TerminalCaps& caps, std::string& error) {
  CodeSet codeSet = LocaleCodeSet();
  int status = 0;
  if (term == nullptr || *term == '\0' || setupterm(term, fd, &status) != 0) {
    // An unknown terminal is almost always an ANSI one.
    caps = AnsiCaps(8);
    caps.codeSet = codeSet;
    caps.name = term != nullptr ? term : "";
    caps.noColor = NoColorSet();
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
  caps.clear = StringCap("clear");
  caps.beep = StringCap("bel");
  caps.insertCharacter = StringCap("ich1");
  if (caps.insertCharacter.empty()) caps.insertCharacter = Expand(StringCap("ich"), 1);
  caps.insertOn = StringCap("smir");
  caps.insertOff = StringCap("rmir");
  caps.clearToEnd = StringCap("el");
  caps.backColourErase = tigetflag("bce") > 0;
  for (const KeyCap& k : kKeyCaps) {
    std::string s = StringCap(k.name);
    if (s.size() >= 2 && s[0] == '\x1b') caps.keys.emplace_back(s, k.key);
  }
  bool mouseKey = !StringCap("kmous").empty();
  // Everything is copied: the description itself is not kept.
  del_curterm(set_curterm(nullptr));
  caps.mouse =
      mouseKey ||
      NameStartsWithAny(caps.name, {"xterm", "rxvt", "screen", "tmux", "alacritty", "kitty", "foot",
                                    "wezterm", "vte", "gnome", "konsole", "putty", "st-"});
  return true;
}

}  // namespace devices::terminal
