// What the terminal backend learns from terminfo and the environment.
#include "devices/terminal/terminal_caps.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <term.h>

#include "devices/terminal/glyphs.h"

namespace {

using namespace devices::terminal;

// Checks LoadCaps, Monochrome, Expand, WithoutDelays and ChooseGlyphs against the terminfo
// descriptions installed on the machine. A test loads a description by name, then looks at the
// fields or expands one of its strings. The environment is shared by the whole process, so this
// fixture empties the variables that decide colour and code set before and after each of its
// tests, and a test sets what it needs in between. The ExpandTest cases go without the fixture:
// one takes ncurses' tparm as its reference, the other has fixed results.
struct Environment : testing::Test {
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    for (const char* name : {"NO_COLOR", "LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(name);
  }
};

TEST_F(Environment, ScreenDescription) {
  TerminalCaps caps;
  std::string error;
  ASSERT_TRUE(LoadCaps("screen", -1, caps, error)) << error;
  EXPECT_EQ(caps.colours, 8);
  EXPECT_FALSE(Monochrome(caps));
  EXPECT_TRUE(caps.mouse);
  // The parameters count from 0 and the sequence from 1, so row 4, column 9 comes out as 5;10.
  EXPECT_EQ(Expand(caps.cup, 4, 9), "\x1b[5;10H");
  EXPECT_EQ(caps.acs['q'], 'q');
  EXPECT_FALSE(caps.smacs.empty());
  bool f1 = false;
  for (const KeyCapString& k : caps.keys)
    if (k.name == "kf1") f1 = k.bytes == "\x1bOP";
  EXPECT_TRUE(f1);
}

TEST_F(Environment, NoColorMeansMonochrome) {
  setenv("NO_COLOR", "1", 1);
  TerminalCaps caps;
  std::string error;
  ASSERT_TRUE(LoadCaps("xterm-256color", -1, caps, error)) << error;
  // The description itself still has plenty of colours, so the monochrome answer that follows has
  // to come from NO_COLOR.
  EXPECT_GE(caps.colours, 16);
  EXPECT_TRUE(Monochrome(caps));
  setenv("NO_COLOR", "", 1);  // empty counts as unset
  ASSERT_TRUE(LoadCaps("xterm-256color", -1, caps, error));
  EXPECT_FALSE(Monochrome(caps));
}

TEST_F(Environment, FewColoursMeansMonochrome) {
  TerminalCaps caps;
  std::string error;
  ASSERT_TRUE(LoadCaps("vt100", -1, caps, error)) << error;
  EXPECT_TRUE(Monochrome(caps));
}

TEST_F(Environment, PaddingIsNeverSent) {
  for (const char* term : {"vt100", "vt102", "vt220"}) {
    TerminalCaps caps;
    std::string error;
    ASSERT_TRUE(LoadCaps(term, -1, caps, error)) << term << ": " << error;
    EXPECT_EQ(Expand(caps.cup, 4, 9), "\x1b[5;10H") << term;
    // The strings must be free of delays once loaded: $<..> is an instruction to tputs, and a
    // terminal that received it would show it as text.
    for (const std::string* s :
         {&caps.sgr0, &caps.bold, &caps.blink, &caps.underline, &caps.reverse, &caps.smacs,
          &caps.rmacs, &caps.enacs, &caps.civis, &caps.cnorm, &caps.clear, &caps.beep})
      EXPECT_EQ(s->find("$<"), std::string::npos) << term << ": " << *s;
    EXPECT_EQ(Expand(caps.right, 3).find("$<"), std::string::npos) << term;
  }
  struct Case {
    const char *in, *out;
  };
  // A delay is a number, with an optional fraction and the flags * and /, between $< and >.
  // Anything that merely looks similar has to stay: the second case loses both $<5/> and $<1.5*>
  // and keeps ab, while $<> has no number and is kept.
  const Case cases[] = {
      {"\x1b[m$<2>", "\x1b[m"},
      {"$<5/>a$<1.5*>b", "ab"},
      {"cost $<x> stays", "cost $<x> stays"},  // not a delay
      {"$<", "$<"},
      {"$<>", "$<>"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutDelays(c.in), c.out) << c.in;
}

// The program's own reading of terminfo's parameter language gives what ncurses' tparm gives,
// for every string of the common descriptions that takes up to two numbers.
TEST(ExpandTest, EveryTwoNumberStringOfTheCommonDescriptionsAsTparmGivesIt) {
  int compared = 0;
  for (const char* term : {"xterm-256color", "xterm", "screen-256color", "tmux-256color", "linux",
                           "vt100", "vt52", "rxvt-unicode", "ansi", "putty", "cons25"}) {
    int status = 0;
    // Given a status pointer, setupterm returns an error and does not end the program, so
    // descriptions that are not installed are skipped.
    if (setupterm(term, -1, &status) != 0) continue;
    for (int i = 0; strnames[i] != nullptr; ++i) {
      const char* capability = tigetstr(strnames[i]);
      // tigetstr gives null for a capability the terminal lacks and -1 for a name that is no
      // string capability; neither may be turned into a std::string.
      if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) continue;
      std::string text = capability;
      // Keeps the strings that have parameters but need at most two numbers. With %s tparm would
      // take a number for a pointer, and %p3 to %p9 would ask for values that are only zeros here.
      if (text.find('%') == std::string::npos || text.find("%s") != std::string::npos ||
          text.find("%p3") != std::string::npos || text.find("%p4") != std::string::npos ||
          text.find("%p5") != std::string::npos || text.find("%p6") != std::string::npos ||
          text.find("%p7") != std::string::npos || text.find("%p8") != std::string::npos ||
          text.find("%p9") != std::string::npos)
        continue;
      for (auto [a, b] : {std::pair{0, 0},
                          {1, 0},
                          {4, 9},
                          {7, 15},
                          {8, 1},
                          {15, 7},
                          {24, 79},
                          {99, 120},
                          {200, 255}}) {
        // tparm hands back a buffer that it reuses, so the result is compared before the next
        // call. It leaves delays in, while Expand drops them, hence WithoutDelays on this side
        // only.
        const char* want = tparm(text.c_str(), static_cast<long>(a), static_cast<long>(b), 0L, 0L,
                                 0L, 0L, 0L, 0L, 0L);
        ASSERT_NE(want, nullptr) << term << " " << strnames[i];
        EXPECT_EQ(Expand(text, a, b), WithoutDelays(want))
            << term << " " << strnames[i] << " " << a << "," << b;
        ++compared;
      }
    }
    // set_curterm returns the description that was current and del_curterm frees it, so the loop
    // does not pile up one per terminal.
    del_curterm(set_curterm(nullptr));
  }
  // Without this the test would pass with nothing compared on a machine that has none of the
  // descriptions.
  EXPECT_GT(compared, 100);
}

TEST(ExpandTest, ConditionsNestAndVariablesKeepTheirValues) {
  // With 5 the outer test (5 > 3) holds and p2 picks the inner branch. The first %; must close
  // only the inner condition, or the outer %e would be lost; with 1 the outer else is taken
  // although p2 is set.
  EXPECT_EQ(Expand("%?%p1%{3}%>%t%?%p2%t[both]%e[first]%;%e[none]%;", 5, 1), "[both]");
  EXPECT_EQ(Expand("%?%p1%{3}%>%t%?%p2%t[both]%e[first]%;%e[none]%;", 5, 0), "[first]");
  EXPECT_EQ(Expand("%?%p1%{3}%>%t%?%p2%t[both]%e[first]%;%e[none]%;", 1, 1), "[none]");
  // Stores 3 in a and 10 in b, then pushes b before a. %- takes the top of the stack from the
  // value below it: 10 - 3 = 7.
  EXPECT_EQ(Expand("%p1%Pa%p2%Pb%gb%ga%-%d", 3, 10), "7");
  // 1 plus 'A' (65) is 66, sent as B. The colon makes the minus a flag and not a subtraction, so
  // 26 is left-aligned in four columns; %03x makes 26 into 01a.
  EXPECT_EQ(Expand("%p1%'A'%+%c%p2%:-4d|%p2%03x", 1, 26), "B26  |01a");
}

TEST_F(Environment, UnknownTerminalIsTakenAsAnsiAndDumbOneRefused) {
  TerminalCaps caps;
  std::string error;
  ASSERT_TRUE(LoadCaps("no-such-terminal-here", -1, caps, error));
  EXPECT_EQ(caps.colours, 8);
  EXPECT_EQ(Expand(caps.cup, 0, 0), "\x1b[1;1H");
  // An unknown name succeeds with the ANSI description, but dumb, which cannot address the cursor,
  // fails and leaves a message in error.
  EXPECT_FALSE(LoadCaps("dumb", -1, caps, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Environment, TheLocalesCodeSetComesWithTheDescription) {
  struct Case {
    const char* term;
    const char* lang;
    CodeSet set;
  };
  const Case cases[] = {
      {"xterm-256color", "C.UTF-8", CodeSet::kUtf8},
      {"xterm-256color", "de_DE.UTF-8", CodeSet::kUtf8},  // missing here: read from the name
      {"vt220", "de_DE.ISO-8859-1", CodeSet::kLatin1},
      {"no-such-terminal-here", "de_DE.ISO-8859-15", CodeSet::kLatin9},
      {"vt100", "C", CodeSet::kOther},
  };
  for (const Case& c : cases) {
    // LANG is consulted after LC_ALL and LC_CTYPE, so it decides only because the fixture has
    // cleared those two.
    setenv("LANG", c.lang, 1);
    TerminalCaps caps;
    std::string error;
    ASSERT_TRUE(LoadCaps(c.term, -1, caps, error)) << error;
    EXPECT_EQ(caps.codeSet, c.set) << c.term << " " << c.lang;
  }
}

// The entries as the terminfo database has them: ansi wraps at once, cannot hide its cursor,
// inserts with a parameter, and its line-drawing table is code page 437 bytes, which LANG=C
// does not have; vt100's table is ASCII letters.
TEST_F(Environment, WhatTheCornersAndTheLineDrawingNeedFromTheEntry) {
  setenv("LANG", "C", 1);
  TerminalCaps ansi, vt100;
  std::string error;
  ASSERT_TRUE(LoadCaps("ansi", -1, ansi, error)) << error;
  EXPECT_TRUE(ansi.autoMargin);
  EXPECT_FALSE(ansi.eatNewline);
  EXPECT_EQ(ansi.civis, "");
  EXPECT_EQ(ansi.insertCharacter, "\x1b[1@");
  EXPECT_EQ(ansi.clearToEnd, "\x1b[K");
  EXPECT_EQ(ChooseGlyphs(ansi), GlyphChoice::kPlain);
  // The second argument says that the terminal decodes UTF-8, which outweighs both the ASCII
  // locale and the entry's own table.
  EXPECT_EQ(ChooseGlyphs(ansi, true), GlyphChoice::kUnicode);
  ASSERT_TRUE(LoadCaps("vt100", -1, vt100, error)) << error;
  EXPECT_TRUE(vt100.eatNewline);
  EXPECT_EQ(ChooseGlyphs(vt100), GlyphChoice::kLineDrawing);
}

}  // namespace
