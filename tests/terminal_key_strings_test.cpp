// The key strings of real terminfo descriptions, as the decoder reads them: each one key.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devices/scan_codes.h"
#include "devices/terminal/input_decoder.h"
#include "devices/terminal/terminal_caps.h"
#include "tests/harness/harness.h"

// ncurses' own calls, declared here: its header's capability macros clash with plain names.
struct term;
extern "C" int setupterm(const char*, int, int*);
extern "C" term* set_curterm(term*);
extern "C" int del_curterm(term*);

namespace {

using namespace devices::terminal;
using devices::Keystroke;
using namespace std::chrono_literals;
namespace scan = devices::scan;

const Clock::time_point kT0 = Clock::time_point{} + 1000s;

std::string Describe(const std::vector<InputEvent>& events) {
  std::string s;
  char buf[64];
  for (const InputEvent& e : events) {
    if (e.kind == InputEvent::Kind::kKey)
      std::snprintf(buf, sizeof buf, "key(%u,0x%02X) ", e.key.character, e.key.scan);
    else if (e.kind == InputEvent::Kind::kMouse)
      std::snprintf(buf, sizeof buf, "mouse(%d,%d,%u) ", e.column, e.row, e.buttons);
    else
      std::snprintf(buf, sizeof buf, "break ");
    s += buf;
  }
  return s;
}

std::string Printable(const std::string& bytes) {
  std::string s;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b == 0x1b) {
      s += "\\E";
    } else if (b < 0x20 || b >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      s += buf;
    } else {
      s += c;
    }
  }
  return s;
}

struct KeyStrings : testing::Test {
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    for (const char* name : {"NO_COLOR", "LC_ALL", "LC_CTYPE", "LANG", "TERMINFO", "TERMINFO_DIRS"})
      unsetenv(name);
  }
};

InputDecoder DecoderFor(const char* term, CodeSet codeSet = CodeSet::kUtf8) {
  TerminalCaps caps;
  std::string error;
  EXPECT_TRUE(LoadCaps(term, -1, caps, error)) << term << ": " << error;
  InputDecoder d;
  d.codeSet = codeSet;
  d.keys = ReadKeyStrings(caps.keys);
  return d;
}

std::vector<InputEvent> Decode(InputDecoder d, const std::string& bytes) {
  std::vector<InputEvent> out;
  Feed(d, bytes, kT0, out);
  Tick(d, kT0 + 1s, out);
  return out;
}

InputEvent Ext(std::uint8_t code) {
  return {InputEvent::Kind::kKey, {0, code}, 0, 0, 0};
}
InputEvent Key(std::uint8_t c, std::uint8_t scanCode = 0) {
  return {InputEvent::Kind::kKey, {c, scanCode}, 0, 0, 0};
}
InputEvent Typed(char c) {
  return {InputEvent::Kind::kKey, {static_cast<std::uint8_t>(c), 0}, 0, 0, 0};
}

struct LayoutCase {
  const char* term;
  std::string bytes;
  std::vector<InputEvent> events;
};

// Each terminal's own strings, including those that the built-in forms would read otherwise.
TEST_F(KeyStrings, EachDescriptionsStringsGiveItsOwnKeys) {
  const LayoutCase cases[] = {
      // SCO consoles: the lower-case letters are function keys with Shift, not rxvt's arrows;
      // Esc [ [ is one key, not Esc and two brackets; Esc [ M is their F1.
      {"putty-sco", "\x1b[a\x1b[d", {Ext(scan::ShiftF(3)), Ext(scan::ShiftF(6))}},
      {"scoansi", "\x1b[a\x1b[b", {Ext(scan::ShiftF(3)), Ext(scan::ShiftF(4))}},
      {"cons25", "\x1b[[\x1b[k", {Ext(scan::CtrlF(6)), Ext(scan::CtrlF(1))}},
      {"putty-sco",
       "\x1b[M\x1b[N\x1b[A\x1b[Z",
       {Ext(scan::kF1), Ext(scan::F(2)), Ext(scan::kUp), Ext(scan::kShiftTab)}},
      // Its keypad's NumLock and / are Esc O P and Esc O Q, elsewhere F1 and F2: keys that do
      // nothing here.
      {"putty-sco", "\x1bOP\x1bOQx", {Typed('x')}},
      // The VT220's Find and Select are Home and End; its other keys do nothing.
      {"vt220", "\x1b[1~\x1b[4~\x1b[29~x", {Ext(scan::kHome), Ext(scan::kEnd), Typed('x')}},
      // teken (FreeBSD) has F1 where xterm has it, and the rxvt forms are still understood.
      {"teken", "\x1bOP\x1b[a", {Ext(scan::kF1), Ext(scan::kUp)}},
      // xterm's function keys beyond F12 carry their modifiers in their parameters.
      {"xterm",
       "\x1b[1;2P\x1b[15;5~\x1b[1;3S",
       {Ext(scan::ShiftF(1)), Ext(scan::CtrlF(5)), Ext(scan::AltF(4))}},
      // ... and so do the modified cursor keys.
      {"xterm",
       "\x1b[1;5A\x1b[1;3D\x1b[6;5~",
       {Ext(scan::kCtrlUp), Ext(scan::kAltLeft), Ext(scan::kCtrlPgDn)}},
      // rxvt and the Linux console number Shift+F3 as F13: their own numbers count.
      {"rxvt-unicode", "\x1b[25~\x1b[23$", {Ext(scan::ShiftF(3)), Ext(scan::ShiftF(11))}},
      {"linux", "\x1b[25~\x1b[[A", {Ext(scan::ShiftF(3)), Ext(scan::kF1)}},
      // Alt as an Esc before one of the description's own strings.
      {"putty-sco", "\x1b\x1b[M", {Ext(scan::AltF(1))}},
      // In keypad-transmit mode xterm's keypad keys are its ka1 ... kc3: the digits they type.
      {"xterm",
       "\x1bOw\x1bOu\x1bOs\x1bOM\x1bOA",
       {Key('7', 0x47), Key('5', 0x4C), Key('3', 0x51), Key(13, scan::kEnter), Ext(scan::kUp)}},
      // st in keypad-transmit mode, and its editing keys outside it: Delete is no F1 there,
      // Ctrl+Delete no mouse report.
      {"st-256color",
       "\x1b[3~\x1b[2~\x1b[3;5~\x1b[1~\x1b[4~\x1bOA\x1bOM\x1bOp\x1bOy",
       {Ext(scan::kDel), Ext(scan::kIns), Ext(scan::kCtrlDel), Ext(scan::kHome), Ext(scan::kEnd),
        Ext(scan::kUp), Key(13, scan::kEnter), Key('0', 0x52), Key('9', 0x49)}},
      {"st-256color",
       "\x1b[P\x1b[M\x1b[4h\x1b[L\x1b[H\x1b[A\x1b[J\r",
       {Ext(scan::kDel), Ext(scan::kCtrlDel), Ext(scan::kIns), Ext(scan::kCtrlIns),
        Ext(scan::kHome), Ext(scan::kUp), Ext(scan::kCtrlEnd), Key(13, scan::kEnter)}},
      // Ctrl+F1 of the ms-vt entries holds the interrupt character.
      {"ms-vt100+",
       "\x1b\x03\x1b"
       "1\x1b\x03\x1b@",
       {Ext(scan::CtrlF(1)), Ext(scan::CtrlF(12))}},
      {"ms-vt-utf8",
       "\x1b\x03\x1b"
       "5",
       {Ext(scan::CtrlF(5))}},
  };
  for (const LayoutCase& c : cases)
    EXPECT_EQ(Describe(Decode(DecoderFor(c.term), c.bytes)), Describe(c.events))
        << c.term << " " << Printable(c.bytes);
}

// 8-bit terminals send CSI and SS3 as one byte each; in a Latin locale those bytes are no text.
TEST_F(KeyStrings, EightBitIntroducersAreReadWhereTheCodeSetIsEightBit) {
  const LayoutCase cases[] = {
      {"xterm-8bit",
       "\x8f"
       "A\x9b"
       "11~\x9b"
       "3~",
       {Ext(scan::kUp), Ext(scan::kF1), Ext(scan::kDel)}},
      {"vt220-8bit",
       "\x9b"
       "A\x9b"
       "2~",
       {Ext(scan::kUp), Ext(scan::kIns)}},
      // The entry says nothing of the form: the built-in keys are understood in it too.
      {"xterm-256color",
       "\x9b"
       "B\x8f"
       "P",
       {Ext(scan::kDown), Ext(scan::kF1)}},
  };
  for (const LayoutCase& c : cases)
    EXPECT_EQ(Describe(Decode(DecoderFor(c.term, CodeSet::kLatin1), c.bytes)), Describe(c.events))
        << c.term << " " << Printable(c.bytes);
  // In UTF-8 the same bytes are continuation bytes: never a key.
  EXPECT_EQ(Describe(Decode(DecoderFor("xterm-8bit"),
                            "\x9b"
                            "A")),
            Describe({Typed('A')}));
}

struct MouseCase {
  const char* term;
  bool mouse, sgr;
};

// Whether the mouse is asked for, from the description; where Esc [ M is a key, only with SGR
// reports, which cannot be mistaken for it.
TEST_F(KeyStrings, MouseReportingFollowsTheDescription) {
  const MouseCase cases[] = {
      {"xterm-256color", true, true},
      {"putty-sco", true, true},  // F1 is Esc [ M, but the SGR form is known
      {"scoansi", false, false},  // F1 is Esc [ M and nothing says SGR
      {"cons25", false, false},
      {"teken", true, false},  // kmous: the classic form
      {"linux", true, false},
      {"vt220", false, false},
      {"rxvt-unicode-256color", true, false},
      {"mlterm", true, true},       // XM names the SGR mode
      {"st-256color", true, true},  // Esc [ M is its Ctrl+Delete; it sends SGR reports
  };
  for (const MouseCase& c : cases) {
    TerminalCaps caps;
    std::string error;
    ASSERT_TRUE(LoadCaps(c.term, -1, caps, error)) << c.term;
    EXPECT_EQ(caps.mouse, c.mouse) << c.term;
    EXPECT_EQ(caps.sgrMouse, c.sgr) << c.term;
  }
}

// The descriptions that say they take xterm's extensions get Alt as Esc asked for.
TEST_F(KeyStrings, XtermLikeFromTheDescription) {
  const std::pair<const char*, bool> cases[] = {
      {"xterm", true},  {"xterm-256color", true}, {"vte-256color", true},
      {"putty", true},  {"linux", false},         {"screen", false},
      {"vt220", false}, {"ansi", false},          {"xterm-unknown-here", true},
  };
  for (const auto& [term, xterm] : cases) {
    TerminalCaps caps;
    std::string error;
    ASSERT_TRUE(LoadCaps(term, -1, caps, error)) << term;
    EXPECT_EQ(caps.xtermLike, xterm) << term;
  }
}

// ---- The sweep over every description installed ----

// The key capabilities that infocmp lists for an entry and that start with Esc (or an 8-bit
// introducer) and go on after it: those are the strings the decoder must know.
std::map<std::string, std::set<std::string>> EscapeKeyNamesOfAll(const std::string& dir,
                                                                 std::vector<std::string>& terms) {
  std::map<std::string, std::set<std::string>> names;
  std::string command = "cd '" + dir +
                        "' && for f in */*; do [ -f \"$f\" ] || continue; "
                        "echo \"@@ ${f#*/}\"; infocmp -x -1 \"${f#*/}\" 2>/dev/null; done";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return names;
  char line[4096];
  std::string term;
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    if (s.rfind("@@ ", 0) == 0) {
      term = s.substr(3, s.size() - 4);
      terms.push_back(term);
      continue;
    }
    std::size_t eq = s.find('=');
    if (s.size() < 3 || s[0] != '\t' || s[1] != 'k' || eq == std::string::npos) continue;
    std::string name = s.substr(1, eq - 1);
    std::string value = s.substr(eq + 1);
    if (name == "kmous") continue;
    for (const char* start : {"\\E", "^[", "\\033", "\\233", "\\217"}) {
      std::string prefix(start);
      // More than the introducer before ",\n": Esc alone stays the Esc key.
      if (value.rfind(prefix, 0) == 0 && value.size() > prefix.size() + 2) names[term].insert(name);
    }
  }
  pclose(p);
  return names;
}

// Every description of the system's terminfo directory: each of its Esc key strings is loaded,
// read as one key (or as a key that does nothing), never as Esc with letters and never running
// into what follows; only its own F1 gives F1.
TEST_F(KeyStrings, EveryDescriptionsKeyStringsAreOneKeyEach) {
  const std::string dir = "/usr/share/terminfo";
  std::vector<std::string> terms;
  std::map<std::string, std::set<std::string>> expected;
  if (std::filesystem::is_directory(dir + "/x")) expected = EscapeKeyNamesOfAll(dir, terms);
  // Debian's ncurses-term brings well over a thousand; under CI it must be there.
  if (terms.size() < 1000) {
    if (harness::UnderCi())
      FAIL() << "only " << terms.size() << " terminfo entries: install ncurses-term";
    GTEST_SKIP() << "only " << terms.size() << " terminfo entries: ncurses-term is missing";
  }
  std::string failures;
  int failed = 0, strings = 0, modeStrings = 0;
  auto fail = [&](const std::string& term, const std::string& what) {
    if (++failed <= 40) failures += term + ": " + what + "\n";
  };
  for (const std::string& term : terms) {
    int status = 0;
    bool known = setupterm(term.c_str(), -1, &status) == 0;
    del_curterm(set_curterm(nullptr));
    if (!known) continue;  // generic: taken as plain ANSI
    TerminalCaps caps;
    std::string error;
    if (!LoadCaps(term.c_str(), -1, caps, error)) continue;  // no cursor addressing: not run there
    std::set<std::string> loaded;
    std::string f1;
    for (const KeyCapString& k : caps.keys) {
      loaded.insert(k.name);
      if (k.name == "kf1") f1 = k.bytes;
    }
    // A few entries give F1 and a cursor key the same string: one of them wins.
    int namesOfF1 = 0;
    for (const KeyCapString& k : caps.keys) namesOfF1 += k.bytes == f1;
    for (const std::string& name : expected[term])
      if (!loaded.count(name)) fail(term, name + " not loaded");
    InputDecoder d;
    d.keys = ReadKeyStrings(caps.keys);
    for (const KeyCapString& k : caps.keys) {
      ++strings;
      std::vector<InputEvent> events = Decode(d, k.bytes + "x");
      std::string where = k.name + "=" + Printable(k.bytes) + " gives " + Describe(events);
      if (events.empty() || events.size() > 2 ||
          Describe({events.back()}) != Describe({Typed('x')})) {
        fail(term, where);
        continue;
      }
      bool gaveF1 = events.size() == 2 && events[0].kind == InputEvent::Kind::kKey &&
                    events[0].key.character == 0 && events[0].key.scan == scan::kF1;
      if (events.size() == 2 && events[0].kind != InputEvent::Kind::kKey) fail(term, where);
      if (gaveF1 && k.bytes != f1) fail(term, where + " (not its F1)");
      if (!gaveF1 && k.bytes == f1 && namesOfF1 == 1) fail(term, where + " (its F1)");
    }
    // Keypad-transmit mode, which the program turns on: where it switches the keypad, the
    // keypad's digits arrive as Esc O p ... y; where it switches the cursor keys, they may
    // come in either form (typed before the mode was in force). A string of the description's
    // own (or one that starts with one, vi200's Esc O Delete) keeps its meaning.
    std::set<std::string> own;
    for (const KeyCapString& k : caps.keys) own.insert(k.bytes);
    auto check = [&](const std::string& bytes, const InputEvent& want) {
      for (const std::string& o : own)
        if (bytes.rfind(o, 0) == 0) return;
      ++modeStrings;
      std::vector<InputEvent> events = Decode(d, bytes + "x");
      if (Describe(events) != Describe({want, Typed('x')}))
        fail(term, "in keypad-transmit mode " + Printable(bytes) + " gives " + Describe(events));
    };
    if (caps.smkx.find("\x1b=") != std::string::npos)
      for (int digit = 0; digit <= 9; ++digit)
        check(std::string("\x1bO") + static_cast<char>('p' + digit),
              Key(static_cast<std::uint8_t>('0' + digit),
                  scan::kPadDigits[static_cast<std::size_t>(digit)]));
    if (caps.smkx.find("\x1b[?1h") != std::string::npos) {
      const std::pair<char, std::uint8_t> arrows[] = {
          {'A', scan::kUp}, {'B', scan::kDown}, {'C', scan::kRight}, {'D', scan::kLeft}};
      for (const auto& [letter, code] : arrows)
        for (const char* intro : {"\x1b[", "\x1bO"})
          check(intro + std::string(1, letter), Ext(code));
    }
  }
  EXPECT_EQ(failed, 0) << failures;
  EXPECT_GT(strings, 10000);
  EXPECT_GT(modeStrings, 1000);
}

}  // namespace
