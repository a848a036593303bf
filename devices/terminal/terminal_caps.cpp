#include "devices/terminal/terminal_caps.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace devices::terminal {

namespace {

// What the description holds, as a child process read it: the names asked for and found.
// ncurses prints and exits, or crashes, where it runs out of memory while reading one, so it
// runs only in that child; this process keeps nothing of ncurses' that could fail later.
struct Description {
  std::unordered_map<std::string, std::string> strings;
  std::unordered_map<std::string, int> numbers;
  std::unordered_map<std::string, bool> flags;
};

std::string StringCap(const Description& d, const char* name) {
  auto it = d.strings.find(name);
  return it == d.strings.end() ? std::string() : WithoutDelays(it->second);
}

int NumberCap(const Description& d, const char* name) {
  auto it = d.numbers.find(name);
  return it == d.numbers.end() ? -1 : it->second;
}

bool FlagCap(const Description& d, const char* name) {
  auto it = d.flags.find(name);
  return it != d.flags.end() && it->second;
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

void AddKeyString(TerminalCaps& caps, const Description& d, const char* name) {
  std::string s = SevenBit(StringCap(d, name));
  if (s.size() < 2 || s[0] != '\x1b') return;  // other control bytes are keys of their own
  for (const KeyCapString& k : caps.keys)
    if (k.name == name) return;
  caps.keys.push_back({name, s});
}

// Every key string of the loaded description: the standard capabilities in their order, then
// the extended ones.
void LoadKeyStrings(TerminalCaps& caps, const Description& d) {
  for (int i = 0; strnames[i] != nullptr; ++i) {
    std::string_view name = strnames[i];
    if (name.size() >= 2 && name[0] == 'k' && name != "kmous") AddKeyString(caps, d, strnames[i]);
  }
  for (const std::string& name : ExtendedKeyNames()) AddKeyString(caps, d, name.c_str());
}

// Extended capabilities read beside the standard ones.
constexpr const char* kExtendedStrings[] = {"XM"};
constexpr const char* kExtendedFlags[] = {"XT"};

// In the child: one record per capability found, "s" name NUL value NUL (or "n"/"f" with the
// value as text), then "e" once all are written.
void WriteDescription(int fd) {
  std::string out;
  auto add = [&](char type, const char* name, std::string_view value) {
    out += type;
    out += name;
    out += '\0';
    out += value;
    out += '\0';
  };
  auto addString = [&](const char* name) {
    const char* v = tigetstr(name);
    if (v != nullptr && v != reinterpret_cast<const char*>(-1)) add('s', name, v);
  };
  for (int i = 0; strnames[i] != nullptr; ++i) addString(strnames[i]);
  for (const std::string& name : ExtendedKeyNames()) addString(name.c_str());
  for (const char* name : kExtendedStrings) addString(name);
  for (int i = 0; numnames[i] != nullptr; ++i) {
    int v = tigetnum(numnames[i]);
    if (v >= 0) add('n', numnames[i], std::to_string(v));
  }
  auto addFlag = [&](const char* name) {
    if (tigetflag(name) > 0) add('f', name, "1");
  };
  for (int i = 0; boolnames[i] != nullptr; ++i) addFlag(boolnames[i]);
  for (const char* name : kExtendedFlags) addFlag(name);
  out += 'e';
  std::string_view left = out;
  while (!left.empty()) {
    ssize_t n = write(fd, left.data(), left.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    left.remove_prefix(static_cast<std::size_t>(n));
  }
}

enum class Read { kFound, kUnknown, kFailed };

// Reads TERM's description in a child process. kUnknown where terminfo has none (or only a
// generic one); kFailed where the child could not say (out of memory, no process).
Read ReadDescription(const char* term, int fd, Description& d) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return Read::kFailed;
  pid_t child = fork();
  if (child < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return Read::kFailed;
  }
  if (child == 0) {
    close(pipeFds[0]);
    // ncurses' own messages (in English) must not reach the user's terminal.
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, STDERR_FILENO);
    int status = 0;
    if (setupterm(term, fd, &status) != 0 || status != 1) {
      char unknown = 'u';
      _exit(write(pipeFds[1], &unknown, 1) == 1 ? 0 : 1);
    }
    WriteDescription(pipeFds[1]);
    _exit(0);
  }
  close(pipeFds[1]);
  std::string in;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    in.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Read::kFailed;
  if (in == "u") return Read::kUnknown;
  if (in.empty() || in.back() != 'e') return Read::kFailed;
  std::size_t at = 0;
  while (at < in.size() && in[at] != 'e') {
    char type = in[at++];
    std::size_t nameEnd = in.find('\0', at);
    if (nameEnd == std::string::npos) return Read::kFailed;
    std::size_t valueEnd = in.find('\0', nameEnd + 1);
    if (valueEnd == std::string::npos) return Read::kFailed;
    std::string name = in.substr(at, nameEnd - at);
    std::string value = in.substr(nameEnd + 1, valueEnd - nameEnd - 1);
    at = valueEnd + 1;
    if (type == 's')
      d.strings[name] = value;
    else if (type == 'n')
      d.numbers[name] = std::atoi(value.c_str());
    else if (type == 'f')
      d.flags[name] = true;
    else
      return Read::kFailed;
  }
  return Read::kFound;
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

namespace {

// One expansion of a parameterised string in terminfo's language, as tparm reads it, with
// numbers for parameters: ncurses' own tparm allocates as it goes and exits the process when
// that fails.
struct Expansion {
  explicit Expansion(const std::string& text) : s(text) {}
  const std::string& s;
  std::size_t i = 0;
  long params[9] = {};
  long variables[52] = {};
  long stack[32] = {};
  int depth = 0;
  bool implicit = false;  // no %p: the parameters are popped as tparm pushes them
  std::string out;

  void Push(long v) {
    if (depth < 32) stack[depth++] = v;
  }
  long Pop() { return depth > 0 ? stack[--depth] : 0; }

  long* Variable(char name) {
    if (name >= 'a' && name <= 'z') return &variables[name - 'a'];
    if (name >= 'A' && name <= 'Z') return &variables[26 + name - 'A'];
    return nullptr;
  }

  // Past the part not taken: to the %e or %; of this %? (from a %t), or to its %; (from %e).
  void Skip(bool elseToo) {
    int level = 0;
    while (i < s.size()) {
      if (s[i++] != '%' || i >= s.size()) continue;
      char c = s[i++];
      if (c == '?') {
        ++level;
      } else if (c == ';') {
        if (level-- == 0) return;
      } else if (c == 'e' && elseToo && level == 0) {
        return;
      }
    }
  }

  // The operators that take two numbers; false for any other letter.
  bool Binary(char c) {
    if (std::strchr("+-*/m&|^=<>AO", c) == nullptr) return false;
    long b = Pop(), a = Pop();
    switch (c) {
      case '+':
        Push(a + b);
        break;
      case '-':
        Push(a - b);
        break;
      case '*':
        Push(a * b);
        break;
      case '/':
        Push(b != 0 ? a / b : 0);
        break;
      case 'm':
        Push(b != 0 ? a % b : 0);
        break;
      case '&':
        Push(a & b);
        break;
      case '|':
        Push(a | b);
        break;
      case '^':
        Push(a ^ b);
        break;
      case '=':
        Push(a == b);
        break;
      case '<':
        Push(a < b);
        break;
      case '>':
        Push(a > b);
        break;
      case 'A':
        Push(a && b);
        break;
      default:
        Push(a || b);
        break;
    }
    return true;
  }

  // %[[:]flags][width[.precision]][doxXs], from just after the %.
  void Formatted() {
    std::size_t start = i - 1, n = s.size();
    if (s[start] == ':') ++start;
    std::size_t at = start;
    while (at < n && std::strchr("-+# ", s[at]) != nullptr) ++at;
    while (at < n && (std::isdigit(static_cast<unsigned char>(s[at])) || s[at] == '.')) ++at;
    if (at >= n || std::strchr("doxXs", s[at]) == nullptr || at - start > 16) return;
    char conversion = s[at];
    i = at + 1;
    long v = Pop();
    if (conversion == 's') return;  // no text parameters here
    char format[24] = "%";
    std::memcpy(format + 1, s.data() + start, at - start);
    format[1 + at - start] = 'l';
    format[2 + at - start] = conversion;
    format[3 + at - start] = '\0';
    char text[64];
    int length = std::snprintf(text, sizeof text, format, v);
    if (length > 0)
      out.append(text, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1));
  }

  // The command after a %.
  void Command(char c) {
    if (Binary(c) || Unary(c) || Operand(c)) return;
    switch (c) {
      case '%':
        out += '%';
        break;
      case 'c': {
        long v = Pop();
        out += v == 0 ? '\200' : static_cast<char>(v);  // as tparm: a NUL would end the string
        break;
      }
      case '?':
      case ';':
        break;
      case 't':
        if (Pop() == 0) Skip(true);
        break;
      case 'e':
        Skip(false);
        break;
      default:
        Formatted();
        break;
    }
  }

  // The operators on the number on top; false for any other letter.
  bool Unary(char c) {
    switch (c) {
      case 'l':
        Pop();
        Push(0);
        return true;
      case '!':
        Push(!Pop());
        return true;
      case '~':
        Push(~Pop());
        return true;
      case 'i':
        Increment();
        return true;
      default:
        return false;
    }
  }

  // What pushes or keeps a number: parameters, variables, constants; false for any other.
  bool Operand(char c) {
    std::size_t n = s.size();
    switch (c) {
      case 'p':
        if (i < n && s[i] >= '1' && s[i] <= '9') Push(params[s[i] - '1']);
        if (i < n) ++i;
        return true;
      case 'P':
      case 'g':
        if (i < n) {
          long* v = Variable(s[i++]);
          if (v != nullptr && c == 'P') *v = Pop();
          if (c == 'g') Push(v != nullptr ? *v : 0);
        }
        return true;
      case '\'':
        if (i < n) Push(static_cast<unsigned char>(s[i++]));
        if (i < n && s[i] == '\'') ++i;
        return true;
      case '{': {
        long v = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
        if (i < n && s[i] == '}') ++i;
        Push(v);
        return true;
      }
      default:
        return false;
    }
  }

  void Increment() {
    ++params[0];
    ++params[1];
    if (implicit && depth >= 2) {
      stack[0] = params[0];
      stack[1] = params[1];
    }
  }
};

}  // namespace

std::string Expand(const std::string& capability, int p1, int p2) {
  if (capability.empty()) return {};
  Expansion e(capability);
  e.params[0] = p1;
  e.params[1] = p2;
  // A string that names no parameter pops them as tparm pushes them, the second on top.
  e.implicit = capability.find("%p") == std::string::npos;
  if (e.implicit) {
    e.Push(p1);
    e.Push(p2);
  }
  while (e.i < capability.size()) {
    char c = capability[e.i++];
    if (c != '%') {
      e.out += c;
    } else if (e.i < capability.size()) {
      e.Command(capability[e.i++]);
    }
  }
  return WithoutDelays(e.out);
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
  Description d;
  Read read = term == nullptr || *term == '\0' ? Read::kUnknown : ReadDescription(term, fd, d);
  if (read == Read::kFailed) {
    error = "the terminal's description could not be read (too little memory?)";
    return false;
  }
  if (read == Read::kUnknown) {
    caps = UnknownTerminalCaps(term, codeSet);
    return true;
  }
  caps = TerminalCaps{};
  caps.name = term;
  caps.codeSet = codeSet;
  caps.noColor = NoColorSet();
  int colours = NumberCap(d, "colors");
  caps.colours = colours > 0 ? colours : 0;
  caps.autoMargin = FlagCap(d, "am");
  caps.eatNewline = FlagCap(d, "xenl");
  caps.cup = StringCap(d, "cup");
  if (caps.cup.empty() || FlagCap(d, "hc")) {
    error = "the terminal cannot move its cursor";
    return false;
  }
  caps.right = StringCap(d, "cuf");
  caps.sgr0 = StringCap(d, "sgr0");
  caps.bold = StringCap(d, "bold");
  caps.blink = StringCap(d, "blink");
  caps.underline = StringCap(d, "smul");
  caps.reverse = StringCap(d, "rev");
  caps.setaf = StringCap(d, "setaf");
  caps.setab = StringCap(d, "setab");
  if (caps.setaf.empty() || caps.setab.empty()) caps.colours = 0;
  caps.smacs = StringCap(d, "smacs");
  caps.rmacs = StringCap(d, "rmacs");
  caps.enacs = StringCap(d, "enacs");
  if (!caps.smacs.empty() && !caps.rmacs.empty()) FillAcs(caps, StringCap(d, "acsc"));
  caps.civis = StringCap(d, "civis");
  caps.cnorm = StringCap(d, "cnorm");
  caps.smkx = StringCap(d, "smkx");
  caps.rmkx = StringCap(d, "rmkx");
  caps.clear = StringCap(d, "clear");
  caps.beep = StringCap(d, "bel");
  caps.insertCharacter = StringCap(d, "ich1");
  if (caps.insertCharacter.empty()) caps.insertCharacter = Expand(StringCap(d, "ich"), 1);
  caps.insertOn = StringCap(d, "smir");
  caps.insertOff = StringCap(d, "rmir");
  caps.clearToEnd = StringCap(d, "el");
  caps.backColourErase = FlagCap(d, "bce");
  LoadKeyStrings(caps, d);
  caps.mouseKey = SevenBit(StringCap(d, "kmous"));
  std::string mouseModes = StringCap(d, "XM");
  caps.xtermLike = FlagCap(d, "XT") || caps.name.rfind("xterm", 0) == 0;
  DecideMouse(caps, mouseModes);
  return true;
}

}  // namespace devices::terminal
