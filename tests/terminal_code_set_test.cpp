// The locale's character set and the single bytes of the Latin sets.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <string>

#include "devices/terminal/code_set.h"

namespace {

using namespace devices::terminal;

TEST(CodeSetNames, AreReadLikeTheCLibraryWritesThem) {
  struct Case {
    const char* name;
    CodeSet set;
  };
  // Case and hyphens do not matter, and a language before the dot or a modifier after the @ is
  // skipped. The number has to match as a whole: 8859-13 and 8859-15 both start with 8859-1, yet
  // neither is Latin-1.
  const Case cases[] = {
      {"UTF-8", CodeSet::kUtf8},
      {"utf8", CodeSet::kUtf8},
      {"ISO-8859-1", CodeSet::kLatin1},
      {"ISO8859-1", CodeSet::kLatin1},
      {"iso88591", CodeSet::kLatin1},
      {"latin1", CodeSet::kLatin1},
      {"ISO-8859-15", CodeSet::kLatin9},
      {"iso885915", CodeSet::kLatin9},
      {"de_DE.ISO-8859-15@euro", CodeSet::kLatin9},
      {"de_DE.iso88591", CodeSet::kLatin1},
      {"ISO-8859-13", CodeSet::kOther},  // Baltic, not Latin-1
      {"ISO-8859-2", CodeSet::kOther},
      {"ANSI_X3.4-1968", CodeSet::kOther},
      {"KOI8-R", CodeSet::kOther},
      {"", CodeSet::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeSetNamed(c.name), c.set) << c.name;
}

TEST(CodeSetNames, TheFirstSetLocaleVariableCounts) {
  struct Case {
    const char *all, *ctype, *lang;
    CodeSet set;
  };
  // The order is LC_ALL, LC_CTYPE, LANG, with nullptr for unset. The first one that is neither
  // unset nor empty decides, even when it names no known set: with LC_CTYPE=POSIX the UTF-8 in
  // LANG is not looked at. A name without a code set, such as "de_DE", gives kOther.
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", CodeSet::kUtf8},
      {nullptr, nullptr, "C.utf8", CodeSet::kUtf8},
      {nullptr, "UTF-8", nullptr, CodeSet::kUtf8},  // as macOS sets it
      {nullptr, nullptr, "de_DE.ISO-8859-1", CodeSet::kLatin1},
      {nullptr, nullptr, "de_DE.ISO-8859-15@euro", CodeSet::kLatin9},
      {nullptr, nullptr, "C", CodeSet::kOther},
      {nullptr, nullptr, "de_DE", CodeSet::kOther},
      {nullptr, nullptr, nullptr, CodeSet::kOther},
      {"C", nullptr, "de_DE.UTF-8", CodeSet::kOther},  // LC_ALL wins
      {"", "en_US.UTF-8", "C", CodeSet::kUtf8},        // an empty one does not count
      {nullptr, "POSIX", "de_DE.UTF-8", CodeSet::kOther},
      {nullptr, "de_DE.ISO-8859-15", "de_DE.UTF-8", CodeSet::kLatin9},
  };
  // Unset values are printed as "-", because a null char pointer must not be streamed.
  for (const Case& c : cases)
    EXPECT_EQ(CodeSetOfLocaleName(c.all, c.ctype, c.lang), c.set)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
        << (c.lang ? c.lang : "-");
}

// Keeps the caller's locale variables out of the tests and theirs out of later ones.
struct LocaleEnvironment : testing::Test {
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(name);
  }
};

// The machine has C.UTF-8 and C; de_DE is missing, as on many servers reached by ssh.
TEST_F(LocaleEnvironment, TheCLibraryDecidesWhereTheLocaleExistsTheNameWhereNot) {
  struct Case {
    const char* variable;
    const char* value;
    CodeSet set;
  };
  // The C.UTF-8, C and POSIX rows are answered by the C library, the de_DE and de_AT rows from the
  // text after the dot.
  const Case cases[] = {
      {"LANG", "C.UTF-8", CodeSet::kUtf8},
      {"LANG", "C", CodeSet::kOther},
      {"LC_CTYPE", "POSIX", CodeSet::kOther},
      {"LANG", "de_DE.UTF-8", CodeSet::kUtf8},
      {"LC_ALL", "de_DE.ISO-8859-1", CodeSet::kLatin1},
      {"LC_CTYPE", "de_AT.ISO-8859-15@euro", CodeSet::kLatin9},
  };
  for (const Case& c : cases) {
    // A variable left from the row before could outrank the new one: with LC_ALL still set to
    // ISO-8859-1, the last row would give Latin-1 instead of Latin-9.
    Clear();
    setenv(c.variable, c.value, 1);
    EXPECT_EQ(LocaleCodeSet(), c.set) << c.variable << "=" << c.value;
  }
  // Nothing set is the C locale.
  Clear();
  EXPECT_EQ(LocaleCodeSet(), CodeSet::kOther);
}

TEST_F(LocaleEnvironment, AskingLeavesTheProcessLocaleAlone) {
  setenv("LANG", "C.UTF-8", 1);
  // A null locale only asks. The answer is copied into a string because a later setlocale call may
  // overwrite the buffer it points to.
  std::string before = setlocale(LC_CTYPE, nullptr);
  EXPECT_EQ(LocaleCodeSet(), CodeSet::kUtf8);
  EXPECT_EQ(std::string(setlocale(LC_CTYPE, nullptr)), before);
}

TEST(LatinBytes, BothWays) {
  struct Case {
    CodeSet set;
    char32_t cp;
    int byte;
  };
  // -1 means the set has no byte for the character. Latin-9 gives the euro sign the byte 0xA4, so
  // U+00A4 itself has none there, and U+0153 takes 0xBD from the one half. UTF-8 has no single
  // byte for U+00E4, so it gives -1 too.
  const Case cases[] = {
      {CodeSet::kLatin1, 0xE4, 0xE4},  {CodeSet::kLatin1, 0xDF, 0xDF},
      {CodeSet::kLatin1, 0xBD, 0xBD},  {CodeSet::kLatin1, 0x20AC, -1},
      {CodeSet::kLatin1, 0x2550, -1},  {CodeSet::kLatin1, 0x85, -1},  // a C1 control
      {CodeSet::kLatin9, 0xE4, 0xE4},  {CodeSet::kLatin9, 0x20AC, 0xA4},
      {CodeSet::kLatin9, 0x153, 0xBD}, {CodeSet::kLatin9, 0xBD, -1},  // 1/2 is gone in Latin-9
      {CodeSet::kLatin9, 0xA4, -1},    {CodeSet::kUtf8, 0xE4, -1},
      {CodeSet::kOther, 0xE4, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LatinByte(c.set, c.cp), c.byte) << int(c.set) << " U+" << std::hex << unsigned(c.cp);
    // The way back is tried only where there is a byte: the euro sign becomes 0xA4 in Latin-9, and
    // 0xA4 must become U+20AC again.
    if (c.byte >= 0) {
      EXPECT_EQ(FromLatinByte(c.set, static_cast<unsigned char>(c.byte)), c.cp);
    }
  }
  // The two directions differ for kOther: nothing above ASCII is sent, but a high byte that
  // arrives is read as Latin-1.
  EXPECT_EQ(FromLatinByte(CodeSet::kOther, 0xBD), 0xBDu);
}

}  // namespace
