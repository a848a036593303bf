/*
 * Pins the scan code helpers to fixed values, with a sweep over all byte values and a table of the
 * ends of each run.
 */
#include "devices/scan_codes.h"

#include <gtest/gtest.h>

namespace {

namespace scan = devices::scan;

TEST(ScanCodes, IsAltLetterKnowsExactlyTheAltLetterScanCodes) {
  // The letters lie in three runs, 0x10 to 0x19, 0x1E to 0x26 and 0x2C to 0x32: 10 + 9 + 7 = 26.
  // The loop counts in int because a byte never reaches 256.
  int count = 0;
  for (int code = 0; code < 256; ++code)
    if (scan::IsAltLetter(static_cast<std::uint8_t>(code))) ++count;
  EXPECT_EQ(count, 26);
  for (std::uint8_t code : {0x1E, 0x2D, 0x2C, 0x10, 0x32})
    EXPECT_TRUE(scan::IsAltLetter(code)) << int(code);
  for (std::uint8_t code : {0x00, 0x48, 0x50, 0x4B, 0x4D, 0x3B, 0x0F, 0x1C})
    EXPECT_FALSE(scan::IsAltLetter(code)) << int(code);
}

TEST(ScanCodes, FunctionKeyRunsLieWhereTheKeyboardPutsThem) {
  // F1 to F10 are consecutive, 0x3B + 9 = 0x44, but F11 jumps to 0x85. Alt-0 comes after Alt-9,
  // not before Alt-1.
  struct Case {
    std::uint8_t got, want;
  } cases[] = {
      {scan::F(1), 0x3B},          {scan::F(10), 0x44},          {scan::F(11), 0x85},
      {scan::F(12), 0x86},         {scan::ShiftF(1), 0x54},      {scan::ShiftF(10), 0x5D},
      {scan::CtrlF(1), 0x5E},      {scan::CtrlF(10), 0x67},      {scan::AltF(1), 0x68},
      {scan::AltF(10), 0x71},      {scan::AltDigit('1'), 0x78},  {scan::AltDigit('9'), 0x80},
      {scan::AltDigit('0'), 0x81}, {scan::AltLetter('q'), 0x10}, {scan::AltLetter('Z'), 0x2C},
      {scan::ShiftF(11), 0x87},    {scan::ShiftF(12), 0x88},     {scan::CtrlF(11), 0x89},
      {scan::CtrlF(12), 0x8A},     {scan::AltF(11), 0x8B},       {scan::AltF(12), 0x8C},
  };
  // As int, a mismatch prints numbers instead of characters.
  for (const Case& c : cases) EXPECT_EQ(int(c.got), int(c.want));
}

}  // namespace
