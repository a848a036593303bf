// The start-up probe's answers taken out of the input, fed byte strings and the passing of
// time: whole, split, late, with keys typed around them, and never.
#include "devices/terminal/terminal_probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace devices::terminal;
using namespace std::chrono_literals;

const Clock::time_point kT0 = Clock::time_point{} + 1000s;

const std::string kUtf8Answer = "\x1b[2;2R\x1b[>41;380;0c\x1b[?64;1;2;6;22c";

// What went on to the decoder, the parts joined.
std::string Passed(const std::vector<Arrived>& out) {
  std::string s;
  for (const Arrived& a : out) s += a.bytes;
  return s;
}

TerminalProbe Asked() {
  TerminalProbe p;
  StartProbe(p, kT0);
  return p;
}

TEST(Probe, TheQueryPutsTheCharacterOnRowTwoAndSendsNoControlByteOfItsOwn) {
  std::string q = ProbeQuery(AnsiCaps());
  EXPECT_EQ(q.substr(0, 8), "\x1b[2;1H\xc3\xa9");
  EXPECT_NE(q.find("\x1b[6n\x1b[>c\x1b[c"), std::string::npos);
  // Only the character's two bytes are above 0x7F, and the second is no C1 control.
  int high = 0;
  for (char c : q) high += static_cast<unsigned char>(c) >= 0x80;
  EXPECT_EQ(high, 2);
  EXPECT_GE(static_cast<unsigned char>(q[7]), 0xA0);
  // The cell is cleared again.
  EXPECT_EQ(q.substr(q.size() - 14), "\x1b[2;1H  \x1b[2;1H");
}

struct AnswerCase {
  const char* name;
  std::string answer;
  bool utf8;
  int secondary;
};

TEST(Probe, WhatTheAnswerSays) {
  const AnswerCase cases[] = {
      {"moved one column: UTF-8", kUtf8Answer, true, 41},
      {"moved two: a Latin terminal", "\x1b[2;3R\x1b[>1;2;0c\x1b[?62c", false, 1},
      {"no secondary attributes", "\x1b[2;2R\x1b[?6c", true, -1},
      {"only the primary attributes", "\x1b[?1;2c", false, -1},
  };
  for (const AnswerCase& c : cases) {
    TerminalProbe p = Asked();
    std::vector<Arrived> out;
    FilterAnswers(p, c.answer, kT0 + 5ms, out);
    EXPECT_EQ(Passed(out), "") << c.name;
    EXPECT_FALSE(p.outstanding) << c.name;
    EXPECT_EQ(DecodesUtf8(p), c.utf8) << c.name;
    EXPECT_EQ(p.secondaryType, c.secondary) << c.name;
  }
}

// However the answer is split, nothing of it goes on; keys typed before and after it do.
TEST(Probe, AnAnswerSplitAnywhereIsTakenOutWhole) {
  const std::string input = "a" + kUtf8Answer + "b\x1b[A";
  for (std::size_t cut1 = 0; cut1 <= input.size(); ++cut1) {
    for (std::size_t cut2 = cut1; cut2 <= input.size(); ++cut2) {
      TerminalProbe p = Asked();
      std::vector<Arrived> out;
      FilterAnswers(p, input.substr(0, cut1), kT0 + 1ms, out);
      FilterAnswers(p, input.substr(cut1, cut2 - cut1), kT0 + 2ms, out);
      FilterAnswers(p, input.substr(cut2), kT0 + 3ms, out);
      ASSERT_EQ(Passed(out), "ab\x1b[A") << cut1 << " " << cut2;
      ASSERT_TRUE(DecodesUtf8(p)) << cut1 << " " << cut2;
    }
  }
}

// An answer split by a slow link, its parts far apart within the bound, is taken out whole.
// At the end of the bound what is held goes on, and from then on nothing is looked at: keys
// that start as an answer does (mach's Delete, Esc [ 9) go on at once; a later answer is typed.
TEST(Probe, TheAnswerIsTakenOutWithinTheBoundAndNothingAfterIt) {
  {
    TerminalProbe p = Asked();
    std::vector<Arrived> out;
    FilterAnswers(p, "\x1b[2;2", kT0 + 100ms, out);
    ProbeTick(p, kT0 + 500ms, out);
    FilterAnswers(p, "R\x1b[>41;3", kT0 + 600ms, out);
    FilterAnswers(p, "80;0c\x1b[?64c", kT0 + 900ms, out);
    EXPECT_EQ(Passed(out), "");
    EXPECT_TRUE(DecodesUtf8(p));
    EXPECT_FALSE(p.outstanding);
  }
  {
    TerminalProbe p = Asked();
    std::vector<Arrived> out;
    FilterAnswers(p, "\x1b[9", kT0 + 400ms, out);
    EXPECT_EQ(Passed(out), "") << "within the bound it may be an answer";
    EXPECT_EQ(ProbeDeadline(p), kT0 + kProbeWait);
    ProbeTick(p, kT0 + kProbeWait, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, "\x1b[9");
    EXPECT_EQ(out[0].at, kT0 + 400ms);
    EXPECT_FALSE(p.outstanding);
    EXPECT_EQ(ProbeDeadline(p), std::nullopt);
    out.clear();
    FilterAnswers(p, "\x1b[9", kT0 + 3s, out);
    FilterAnswers(p, "\x1b[2;2R\x1b[?64c", kT0 + 3s + 1ms, out);
    EXPECT_EQ(Passed(out), "\x1b[9\x1b[2;2R\x1b[?64c");
    EXPECT_FALSE(DecodesUtf8(p));
  }
  {
    // Bytes that come after the bound, before the tick, are not held either.
    TerminalProbe p = Asked();
    std::vector<Arrived> out;
    FilterAnswers(p, "\x1b[", kT0 + 900ms, out);
    FilterAnswers(p, "9", kT0 + kProbeWait + 5ms, out);
    EXPECT_EQ(Passed(out), "\x1b[9");
  }
}

// Keys that start as an answer does go on as soon as they differ from one; a cursor report
// for row 1 is xterm's Shift+F3.
TEST(Probe, KeysThatLookLikeTheStartOfAnAnswerGoOn) {
  TerminalProbe p = Asked();
  std::vector<Arrived> out;
  const std::string keys = "\x1b[15~\x1b[1;5A\x1b[1;2R\x1b[<0;3;4M\x1bOPx";
  FilterAnswers(p, keys, kT0 + 1ms, out);
  EXPECT_EQ(Passed(out), keys);
  EXPECT_TRUE(p.outstanding);
  EXPECT_EQ(ProbeDeadline(p), kT0 + kProbeWait);
}

// A lone Esc waits for the answer rather than for the Esc wait: it goes on, with the time it
// came, once the answer shows it was no part of it, or when the bound is over.
TEST(Probe, ALoneEscWaitsForTheAnswer) {
  {
    TerminalProbe p = Asked();
    std::vector<Arrived> out;
    FilterAnswers(p, "\x1b", kT0 + 10ms, out);
    EXPECT_TRUE(out.empty());
    ProbeTick(p, kT0 + 500ms, out);  // long past the Esc wait
    EXPECT_TRUE(out.empty());
    FilterAnswers(p, kUtf8Answer, kT0 + 600ms, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, "\x1b");
    EXPECT_EQ(out[0].at, kT0 + 10ms);
  }
  {
    TerminalProbe p = Asked();  // a terminal that never answers
    std::vector<Arrived> out;
    FilterAnswers(p, "\x1b", kT0 + 10ms, out);
    EXPECT_EQ(ProbeDeadline(p), kT0 + kProbeWait);
    ProbeTick(p, kT0 + kProbeWait - 1ms, out);
    EXPECT_TRUE(out.empty());
    ProbeTick(p, kT0 + kProbeWait, out);
    EXPECT_EQ(Passed(out), "\x1b");
    // After the bound, an Esc goes on at once: the decoder's own wait is all it gets.
    out.clear();
    FilterAnswers(p, "\x1b", kT0 + 5s, out);
    EXPECT_EQ(Passed(out), "\x1b");
    EXPECT_EQ(ProbeDeadline(p), std::nullopt);
  }
}

// A terminal in 8-bit mode answers with the one-byte CSI, where the locale's set is 8-bit.
TEST(Probe, EightBitAnswersAreTakenOutInAnEightBitLocale) {
  TerminalProbe p = Asked();
  p.eightBit = true;
  std::vector<Arrived> out;
  const std::string answer = std::string("\x9b") + "2;3R" + "\x9b" + ">41;380;0c";
  FilterAnswers(p, answer + "a" + "\x9b" + "?64c", kT0 + 1ms, out);
  EXPECT_EQ(Passed(out), "a");
  EXPECT_FALSE(p.outstanding);
  EXPECT_FALSE(DecodesUtf8(p));
  EXPECT_EQ(p.secondaryType, 41);
}

// Once the answer is in, everything goes on untouched.
TEST(Probe, AfterTheAnswerNothingIsTakenOut) {
  TerminalProbe p = Asked();
  std::vector<Arrived> out;
  FilterAnswers(p, kUtf8Answer + "\x1b", kT0 + 1ms, out);
  EXPECT_EQ(Passed(out), "\x1b");
  out.clear();
  FilterAnswers(p, "\x1b[2;5R\x1b[?64c", kT0 + 2ms, out);
  EXPECT_EQ(Passed(out), "\x1b[2;5R\x1b[?64c");
  EXPECT_TRUE(DecodesUtf8(p));  // the later report changes nothing
}

struct TerminalCase {
  int type, version;
  bool mouse, sgr, xterm;
};

TEST(Probe, TheSecondaryAttributesNameTheTerminal) {
  const TerminalCase cases[] = {
      {41, 380, true, true, true},      // xterm
      {41, 250, true, false, true},     // an xterm before the SGR reports
      {65, 6003, true, true, false},    // VTE
      {84, 0, true, true, false},       // tmux
      {83, 40900, true, false, false},  // screen
      {85, 95, true, false, false},     // rxvt-unicode
      {-1, 0, false, false, false},     // no answer
  };
  for (const TerminalCase& c : cases) {
    TerminalProbe p;
    p.secondaryType = c.type;
    p.secondaryVersion = c.version;
    EXPECT_EQ(ReportsMouse(p), c.mouse) << c.type;
    EXPECT_EQ(SendsSgrMouse(p), c.sgr) << c.type;
    EXPECT_EQ(IsXterm(p), c.xterm) << c.type;
  }
}

}  // namespace

// ---- The real program on a pseudo-terminal, the test playing the terminal ----

namespace {

// The test program beside this one: a window, each key as "K<n>=<character>,<scan>" on a row
// of its own, x ends it with status 7.
std::string KeylogPath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "keylog";
}

struct FakeTerminal : testing::Test {
  int master = -1, slave = -1;
  pid_t child = -1;
  std::string output;  // everything the program wrote

  void Start(std::vector<std::string> environment) {
    std::string demo = KeylogPath();
    ASSERT_EQ(access(demo.c_str(), X_OK), 0) << demo;
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string name = ptsname(master);
    winsize size{25, 80, 0, 0};
    ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
    slave = open(name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setsid();
      int tty = open(name.c_str(), O_RDWR);  // the controlling terminal
      if (tty < 0) _exit(120);
      dup2(tty, 0);
      dup2(tty, 1);
      dup2(tty, 2);
      std::vector<char*> env;
      for (std::string& e : environment) env.push_back(e.data());
      env.push_back(nullptr);
      char* argv[] = {demo.data(), nullptr};
      execve(demo.c_str(), argv, env.data());
      _exit(121);
    }
  }

  void TearDown() override {
    if (child > 0) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
      }
    }
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }

  // Reads what the program writes until 'text' has come (true) or seconds have passed.
  bool ReadUntil(const std::string& text, std::size_t from = 0, int seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output.find(text, from) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd pfd{master, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return false;
      output.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The program's exit status, waited for at most 'seconds'; -1 when it did not end.
  int ExitStatus(int seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      char buf[4096];
      pollfd pfd{master, POLLIN, 0};
      if (poll(&pfd, 1, 20) > 0) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) output.append(buf, static_cast<std::size_t>(n));
      }
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

  // What the program left unread in the terminal's input, for the shell to get.
  std::string LeftForTheShell() {
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &t);
    char buf[256];
    ssize_t n = read(slave, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  }

  std::size_t QueryAt() { return output.find("\x1b[6n\x1b[>c\x1b[c"); }
};

const std::string kQuery = "\x1b[6n\x1b[>c\x1b[c";
const std::string kUnicodeCorner = "\xe2\x95\x94";  // the welcome window's frame
const std::string kLineDrawingOn = "\x1b(0";

std::vector<std::string> Environment(const char* term) {
  return {
      std::string("TERM=") + term, "LANG=C", "LC_ALL=", "LC_CTYPE=", "ESCDELAY=100", "HOME=/tmp"};
}

// A UTF-8 terminal under LANG=C: the first screen by the locale, then painted anew in Unicode.
TEST_F(FakeTerminal, AnsweringTerminalGetsUnicodeAfterTheFirstScreen) {
  Start(Environment("xterm"));
  ASSERT_TRUE(ReadUntil(kQuery));
  ASSERT_TRUE(ReadUntil("Testprogramm")) << "the first screen";
  std::size_t first = output.size();
  EXPECT_NE(output.find(kLineDrawingOn), std::string::npos) << "the first screen's frame";
  EXPECT_EQ(output.find(kUnicodeCorner), std::string::npos);
  Type(kUtf8Answer);
  ASSERT_TRUE(ReadUntil(kUnicodeCorner, first)) << "the repaint";
  EXPECT_TRUE(
      ReadUntil("Gr\xc3\xbc\xc3\x9f"
                "e aus",
                first));
  Type("\xc3\xa4");  // ä as the terminal sends it now
  EXPECT_TRUE(ReadUntil("K1=132,0", first));
  Type("x");
  EXPECT_EQ(ExitStatus(), 7);
}

// A Latin terminal (two columns for the character) stays with the locale's rule; xterm's
// secondary answer asks for Alt as Esc even where the name is not xterm's.
TEST_F(FakeTerminal, LatinTerminalKeepsTheLocalesGlyphsAndXtermGetsAltAsEsc) {
  Start(Environment("linux"));
  ASSERT_TRUE(ReadUntil(kQuery));
  EXPECT_EQ(output.find("\x1b[?1036h"), std::string::npos);
  Type("\x1b[2;3R\x1b[>41;380;0c\x1b[?64;1;2c");
  ASSERT_TRUE(ReadUntil("\x1b[?1036h")) << "Alt as Esc asked for";
  Type("a");
  ASSERT_TRUE(ReadUntil("K1=97,0"));
  EXPECT_EQ(output.find(kUnicodeCorner), std::string::npos);
  Type("x");
  EXPECT_EQ(ExitStatus(), 7);
  EXPECT_NE(output.find("\x1b[?1036r"), std::string::npos) << "and put back at the end";
}

// Late, split, with keys typed before it and in between: only the keys reach the program,
// and a lone Esc typed while the answer is outstanding is the Esc key.
TEST_F(FakeTerminal, LateSplitAnswerIsNeverTakenForKeys) {
  Start(Environment("xterm"));
  ASSERT_TRUE(ReadUntil(kQuery));
  ASSERT_TRUE(ReadUntil("Testprogramm"));
  Type("a");
  ASSERT_TRUE(ReadUntil("K1=97,0"));
  Type("\x1b");
  usleep(200 * 1000);
  Type("\x1b[2;");
  usleep(150 * 1000);
  Type("2R");
  ASSERT_TRUE(ReadUntil("K2=27,0")) << "the Esc, once the report showed it was none of it";
  Type("b");
  ASSERT_TRUE(ReadUntil("K3=98,0"));
  Type("\x1b[>41;3");
  usleep(150 * 1000);
  Type("80;0c\x1b[?64;1;2c");
  ASSERT_TRUE(ReadUntil(kUnicodeCorner)) << "the answer was read";
  std::size_t repaint = output.rfind(kUnicodeCorner);
  Type("c");
  ASSERT_TRUE(ReadUntil("K4=99,0", repaint));
  // Between the keys, nothing of the answer came as a key.
  EXPECT_EQ(output.find("K5="), std::string::npos);
  Type("x");
  EXPECT_EQ(ExitStatus(), 7);
}

// A terminal that never answers keeps the locale's rule, and Esc still acts.
TEST_F(FakeTerminal, SilentTerminalKeepsTheLocalesRule) {
  Start(Environment("xterm"));
  ASSERT_TRUE(ReadUntil(kQuery));
  ASSERT_TRUE(ReadUntil("Testprogramm"));
  Type("\x1b");
  ASSERT_TRUE(ReadUntil("K1=27,0")) << "after the answer's wait at most";
  Type("x");
  EXPECT_EQ(ExitStatus(), 7);
  EXPECT_EQ(output.find(kUnicodeCorner), std::string::npos);
}

struct MouseCase {
  const char* term;
  std::string answer;  // empty: the terminal never answers
  bool mouse;
};

// Where the description says nothing of the mouse, the terminal's own answer decides; where
// Esc [ M is the description's F1, only a terminal known to send SGR reports gets the mouse.
TEST_F(FakeTerminal, TheAnswerDecidesTheMouseWhereTheDescriptionIsSilent) {
  const MouseCase cases[] = {
      {"ansi", "\x1b[2;2R\x1b[>1;4000;0c\x1b[?62c", true},
      {"ansi", "\x1b[2;2R\x1b[?6c", false},  // no secondary answer: not a known name either
      {"ansi", "", false},
      {"scoansi", "\x1b[2;2R\x1b[>41;380;0c\x1b[?64c", true},
      {"scoansi", "\x1b[2;2R\x1b[>83;40900;0c\x1b[?1;2c", false},  // screen: classic reports
  };
  const std::string mouseOn = "\x1b[?1000h";
  for (const MouseCase& c : cases) {
    Start(Environment(c.term));
    ASSERT_TRUE(ReadUntil(kQuery)) << c.term;
    if (!c.answer.empty()) Type(c.answer);
    ASSERT_TRUE(ReadUntil("Testprogramm")) << c.term;
    // The answer is applied at an input poll: on a busy machine the key could come first.
    if (c.mouse) {
      EXPECT_TRUE(ReadUntil(mouseOn)) << c.term << " " << c.answer;
    }
    Type("x");
    EXPECT_EQ(ExitStatus(), 7) << c.term;
    EXPECT_EQ(output.find(mouseOn) != std::string::npos, c.mouse) << c.term << " " << c.answer;
    TearDown();
    master = slave = child = -1;
    output.clear();
  }
}

// A terminal that never answers, whatever its description says of the mouse: the first screen
// comes at once, not after the probe's bound.
TEST_F(FakeTerminal, TheFirstScreenComesAtOnceOnATerminalThatNeverAnswers) {
  for (const char* term : {"vt100", "vt220", "ansi", "no-such-terminal"}) {
    Start(Environment(term));
    ASSERT_TRUE(ReadUntil("\x1b")) << term;
    auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(ReadUntil("Testprogramm")) << term;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - first)
                  .count();
    EXPECT_LT(ms, 100) << term << ": the first screen after " << ms << " ms";
    Type("x");
    EXPECT_EQ(ExitStatus(), 7) << term;
    EXPECT_EQ(output.find("\x1b[?1000h"), std::string::npos) << term << ": no mouse";
    TearDown();
    master = slave = child = -1;
    output.clear();
  }
}

// The probe is written after the first screen's clear, so that its character and the blanks
// that take it away again touch nothing of what the terminal showed before.
TEST_F(FakeTerminal, TheProbeTouchesOnlyTheProgramsOwnScreen) {
  Start(Environment("xterm"));
  ASSERT_TRUE(ReadUntil("Testprogramm"));
  std::size_t clear = output.find("\x1b[H\x1b[2J");
  ASSERT_NE(clear, std::string::npos);
  EXPECT_LT(clear, output.find("\xc3\xa9"));
  EXPECT_LT(clear, output.find(kQuery));
  Type("x");
  EXPECT_EQ(ExitStatus(), 7);
}

// After the bound, a key string that begins as an answer does (mach's Delete, Esc [ 9) is the
// key at once, without waiting for the next key.
TEST_F(FakeTerminal, AKeyThatBeginsLikeAnAnswerIsDeliveredAtOnceAfterTheBound) {
  Start(Environment("mach"));
  ASSERT_TRUE(ReadUntil("Testprogramm"));
  usleep(static_cast<useconds_t>(kProbeWait.count() + 200) * 1000);
  auto typed = std::chrono::steady_clock::now();
  Type("\x1b[9");
  ASSERT_TRUE(ReadUntil("K1=0,83", 0, 3));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  typed)
                .count();
  EXPECT_LT(ms, 200) << "Delete after " << ms << " ms";
  Type("x");
  EXPECT_EQ(ExitStatus(), 7);
}

// The interrupt character inside a key string is part of the key (ms-vt's Ctrl+F1); alone it
// still ends the program as Ctrl-Break.
TEST_F(FakeTerminal, AKeyStringThatHoldsTheInterruptCharacterIsOneKey) {
  Start(Environment("ms-vt-utf8"));
  ASSERT_TRUE(ReadUntil(kQuery));
  Type(kUtf8Answer);
  ASSERT_TRUE(ReadUntil("Testprogramm"));
  Type(
      "\x1b\x03\x1b"
      "1");
  ASSERT_TRUE(ReadUntil("K1=0,94")) << "Ctrl+F1";
  Type("\x03");
  EXPECT_EQ(ExitStatus(), 255);
}

// Keypad-transmit mode as curses sets it, on before the first screen and off at every ending;
// st's keys in that mode and outside it, its keypad's Enter and digits among them.
TEST_F(FakeTerminal, StGetsKeypadTransmitModeAndItsKeysReadInBothModes) {
  const std::string smkx = "\x1b[?1h\x1b=", rmkx = "\x1b[?1l\x1b>";
  struct Played {
    std::string bytes, logged;
  };
  const Played keys[] = {
      {"\x1b[3~", "0,83"},    {"\x1b[P", "0,83"},   // Delete, in the mode and outside it
      {"\x1b[3;5~", "0,147"}, {"\x1b[M", "0,147"},  // Ctrl+Delete
      {"\x1b[2~", "0,82"},    {"\x1b[4h", "0,82"},  // Insert
      {"\x1bOA", "0,72"},     {"\x1b[A", "0,72"},   // Up
      {"\x1bOM", "13,0"},     {"\x1bOp", "48,0"},   // the keypad's Enter and 0
      {"\x1bOy", "57,0"},     {"\x1b[1~", "0,71"},  // its 9, Home
  };
  for (bool bySignal : {false, true}) {
    Start(Environment("st-256color"));
    ASSERT_TRUE(ReadUntil("Testprogramm"));
    std::size_t mode = output.find(smkx);
    ASSERT_NE(mode, std::string::npos);
    EXPECT_LT(mode, output.find("Testprogramm"));
    Type(kUtf8Answer);
    int n = 0;
    for (const Played& k : keys) {
      Type(k.bytes);
      ASSERT_TRUE(ReadUntil("K" + std::to_string(++n) + "=" + k.logged)) << k.logged;
    }
    EXPECT_EQ(output.find("K" + std::to_string(n + 1) + "="), std::string::npos);
    std::size_t before = output.size();
    if (bySignal) {
      kill(child, SIGTERM);
      EXPECT_NE(ExitStatus(), -1);
    } else {
      Type("x");
      EXPECT_EQ(ExitStatus(), 7);
    }
    EXPECT_NE(output.find(rmkx, before), std::string::npos) << "by signal: " << bySignal;
    TearDown();
    master = slave = child = -1;
    output.clear();
  }
}

// The program ends before the answer comes: it waits for it and reads it, so that the shell
// does not get it as typed.
TEST_F(FakeTerminal, AnAnswerOutstandingAtTheEndIsRead) {
  Start(Environment("xterm"));
  ASSERT_TRUE(ReadUntil(kQuery));
  Type("x");
  ASSERT_TRUE(ReadUntil("Ende."));
  usleep(300 * 1000);
  Type(kUtf8Answer);
  EXPECT_EQ(ExitStatus(), 7);
  EXPECT_EQ(LeftForTheShell(), "");
}

}  // namespace
