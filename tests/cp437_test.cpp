/*
 * Checks the conversion between UTF-8 and code page 437 in both directions, and the counted
 * strings built from literals.
 */
#include "devices/cp437.h"

#include <gtest/gtest.h>

#include "devices/text.h"

namespace {

using namespace devices;

TEST(Cp437Test, EveryPrintableByteRoundTripsThroughUtf8) {
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one)), one) << b;
  }
  // Byte 0 reads as a blank, so it cannot round-trip and the loop starts at 1.
  EXPECT_EQ(Cp437ToUtf8(std::string(1, '\0')), " ");
}

// A broken sequence gives one question mark however many bytes it has.
TEST(Cp437Test, MalformedUtf8BecomesAQuestionMark) {
  struct Case {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"\xC1\x81", "?"},         // overlong "A"
      {"\xE0\x80\xAF", "?"},     // overlong "/"
      {"\xED\xA0\x80", "?"},     // a surrogate
      {"\xC3", "?"},             // cut short
      {"\xC3\xA4x", "\x84x"},    // ä
      {"\xE2\x96\x91", "\xB0"},  // ░
      {"\xE2\x82\xAC", "?"},     // € is not in the code page
  };
  for (auto c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

TEST(Cp437Test, LiteralsAreCountedStringsInTheCodePage) {
  constexpr auto t = "Grüße ░"_cp;
  // Seven characters, though the same text takes 11 bytes in UTF-8.
  static_assert(t.size() == 7);
  EXPECT_EQ(t.view(),
            "Gr\x81\xE1"
            "e \xB0");
  // Text beyond the capacity is dropped without an error.
  Text<3> cut("abcdef"_cp);
  EXPECT_EQ(cut.view(), "abc");
  String joined = "ab"_cp + "cd"_cp;
  EXPECT_EQ(joined.view(), "abcd");
}

}  // namespace
