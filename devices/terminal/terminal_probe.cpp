#include "devices/terminal/terminal_probe.h"

#include <algorithm>

namespace devices::terminal {

namespace {

constexpr char kEsc = '\x1b';
// Parameter bytes of an answer; anything longer is none of ours.
constexpr std::size_t kLongestAnswer = 64;
// A character of two bytes in UTF-8 whose bytes a Latin terminal shows as two (é).
constexpr std::string_view kProbeCharacter = "\xc3\xa9";

enum class Answer { kNone, kPartial, kCursor, kSecondary, kPrimary };

struct Matched {
  Answer answer = Answer::kNone;
  std::size_t size = 0;
  int numbers[3] = {0, 0, 0};
  int count = 0;
};

// One of the answers at the start of s (which starts with Esc): a cursor report for row 2 or
// lower (Esc [ row ; column R), the secondary (Esc [ > ... c) or primary (Esc [ ? ... c)
// attributes; or the start of one.
Matched MatchAnswer(std::string_view s) {
  Matched m;
  if (s.size() < 3) {
    m.answer = s.size() == 1 || s[1] == '[' ? Answer::kPartial : Answer::kNone;
    return m;
  }
  if (s[1] != '[') return m;
  std::size_t i = 2;
  char lead = 0;
  if (s[2] == '?' || s[2] == '>') lead = s[i++];
  for (; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';'); ++i) {
    if (i > kLongestAnswer) return m;
    if (s[i] == ';') {
      ++m.count;
    } else {
      if (m.count == 0) m.count = 1;
      if (m.count <= 3)
        m.numbers[m.count - 1] = std::min(m.numbers[m.count - 1] * 10 + (s[i] - '0'), 100000);
    }
  }
  if (i == s.size()) {
    m.answer = Answer::kPartial;
    return m;
  }
  m.size = i + 1;
  if (lead == 0 && s[i] == 'R' && m.count == 2 && m.numbers[0] >= kProbeRow) {
    m.answer = Answer::kCursor;
  } else if (lead == '>' && s[i] == 'c') {
    m.answer = Answer::kSecondary;
  } else if (lead == '?' && s[i] == 'c') {
    m.answer = Answer::kPrimary;
  }
  return m;
}

void Emit(std::vector<Arrived>& out, char c, Clock::time_point at) {
  if (out.empty() || out.back().at != at) out.push_back({{}, at});
  out.back().bytes += c;
}

void Take(TerminalProbe& p, const Matched& m) {
  switch (m.answer) {
    case Answer::kCursor:
      p.cursorColumn = m.numbers[1];
      break;
    case Answer::kSecondary:
      p.secondaryType = m.numbers[0];
      p.secondaryVersion = m.numbers[1];
      break;
    case Answer::kPrimary:
      p.primaryAnswered = true;
      p.outstanding = false;
      break;
    default:
      break;
  }
}

}  // namespace

std::string ProbeQuery(const TerminalCaps& caps) {
  std::string cell = Expand(caps.cup, kProbeRow - 1, kProbeColumn - 1);
  std::string q = cell;
  q += kProbeCharacter;
  q += "\x1b[6n\x1b[>c\x1b[c";
  q += cell + "  " + cell;
  return q;
}

void StartProbe(TerminalProbe& p, Clock::time_point now) {
  p.asked = true;
  p.outstanding = true;
  p.askedAt = now;
}

void FilterAnswers(TerminalProbe& p, std::string_view bytes, Clock::time_point now,
                   std::vector<Arrived>& out) {
  ProbeTick(p, now, out);  // bytes that come after the bound are not looked at
  if (!p.outstanding && p.held.empty()) {
    if (!bytes.empty()) out.push_back({std::string(bytes), now});
    return;
  }
  std::string s = p.held;
  std::size_t heldSize = s.size();
  Clock::time_point heldAt = p.heldAt;
  for (char c : bytes) {
    if (p.eightBit && c == '\x9b')
      s += "\x1b[";  // as the decoder reads it too
    else
      s += c;
  }
  p.held.clear();
  auto timeOf = [&](std::size_t i) { return i < heldSize ? heldAt : now; };
  std::size_t i = 0;
  while (i < s.size()) {
    if (!p.outstanding || s[i] != kEsc) {
      Emit(out, s[i], timeOf(i));
      ++i;
      continue;
    }
    Matched m = MatchAnswer(std::string_view(s).substr(i));
    if (m.answer == Answer::kPartial) {
      p.held = s.substr(i);
      p.heldAt = timeOf(i);
      return;
    }
    if (m.answer == Answer::kNone) {
      Emit(out, s[i], timeOf(i));
      ++i;
      continue;
    }
    Take(p, m);
    i += m.size;
  }
}

std::optional<Clock::time_point> ProbeDeadline(const TerminalProbe& p) {
  if (!p.outstanding) return std::nullopt;
  return p.askedAt + kProbeWait;
}

void ProbeTick(TerminalProbe& p, Clock::time_point now, std::vector<Arrived>& out) {
  if (!p.outstanding || now < p.askedAt + kProbeWait) return;
  // No answer within the bound: a slower link's answer is read as typed from here on, so that
  // keys that start as an answer does (mach's Delete, Esc [ 9) never wait for it.
  p.outstanding = false;
  if (!p.held.empty()) out.push_back({p.held, p.heldAt});
  p.held.clear();
}

bool DecodesUtf8(const TerminalProbe& p) {
  return p.cursorColumn == kProbeColumn + 1;
}

bool ReportsMouse(const TerminalProbe& p) {
  return p.secondaryType >= 0;
}

bool SendsSgrMouse(const TerminalProbe& p) {
  // PuTTY, alacritty and others (0); VTE before 0.54, konsole, kitty, foot, WezTerm (1);
  // mlterm (24); xterm from patch 277 (41); VTE (65); mintty (77); tmux (84). Not screen (83)
  // nor rxvt-unicode (85).
  switch (p.secondaryType) {
    case 0:
    case 1:
    case 24:
    case 65:
    case 77:
    case 84:
      return true;
    case 41:
      return p.secondaryVersion >= 277;
    default:
      return false;
  }
}

bool IsTmux(const TerminalProbe& p) {
  return p.secondaryType == 84;
}

bool IsXterm(const TerminalProbe& p) {
  return p.secondaryType == 41;
}

}  // namespace devices::terminal
