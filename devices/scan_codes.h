// The keyboard's scan codes, as the firmware hands them out: the one table for the whole program.
#pragma once

#include <array>
#include <cstdint>

namespace devices::scan {

// Keys that also have a character code.
inline constexpr std::uint8_t kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C;
// Ctrl+2 (NUL) comes as character 0 with this scan code.
inline constexpr std::uint8_t kCtrl2 = 0x03;

// Extended keys: character code 0, then one of these.
inline constexpr std::uint8_t kShiftTab = 0x0F;
inline constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
                              kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
inline constexpr std::uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75,
                              kCtrlPgDn = 0x76, kCtrlHome = 0x77, kCtrlPgUp = 0x84;
// The enhanced keyboard's Ctrl and Alt with the cursor keys, Ins, Del, Tab and keypad Enter
// (Shift leaves them as they are).
inline constexpr std::uint8_t kCtrlUp = 0x8D, kCtrlDown = 0x91, kCtrlIns = 0x92, kCtrlDel = 0x93,
                              kCtrlTab = 0x94;
inline constexpr std::uint8_t kAltHome = 0x97, kAltUp = 0x98, kAltPgUp = 0x99, kAltLeft = 0x9B,
                              kAltRight = 0x9D, kAltEnd = 0x9F, kAltDown = 0xA0, kAltPgDn = 0xA1,
                              kAltIns = 0xA2, kAltDel = 0xA3, kAltTab = 0xA5, kAltPadEnter = 0xA6;

// The numeric keypad's keys with NumLock on: the digit's (or the sign's) character with these.
inline constexpr std::array<std::uint8_t, 10> kPadDigits = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                            0x4C, 0x4D, 0x47, 0x48, 0x49};
inline constexpr std::uint8_t kPadPoint = 0x53, kPadStar = 0x37, kPadMinus = 0x4A, kPadPlus = 0x4E,
                              kPadSlash = 0x35;

// F1..F10 lie in one run per modifier; F11 and F12 come later.
inline constexpr std::uint8_t kF1 = 0x3B, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
inline constexpr std::uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
inline constexpr std::uint8_t kShiftF11 = 0x87, kCtrlF11 = 0x89, kAltF11 = 0x8B;

// Fn for n in 1..12.
constexpr std::uint8_t F(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kF1 + n - 1 : kF11 + n - 11);
}
// Shift, Ctrl and Alt with Fn for n in 1..12.
constexpr std::uint8_t ShiftF(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kShiftF1 + n - 1 : kShiftF11 + n - 11);
}
constexpr std::uint8_t CtrlF(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kCtrlF1 + n - 1 : kCtrlF11 + n - 11);
}
constexpr std::uint8_t AltF(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kAltF1 + n - 1 : kAltF11 + n - 11);
}

// The letter keys by US position; with Alt held the keyboard gives these as extended keys.
inline constexpr std::array<std::uint8_t, 26> kLetters = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Alt+letter for 'A'..'Z' (either case).
constexpr std::uint8_t AltLetter(char letter) {
  return kLetters[static_cast<unsigned>((letter >= 'a' ? letter - 'a' : letter - 'A'))];
}

// Alt+1..Alt+9 run from 0x78; Alt+0 follows them.
inline constexpr std::uint8_t kAlt1 = 0x78, kAlt0 = 0x81;
constexpr std::uint8_t AltDigit(char digit) {
  return digit == '0' ? kAlt0 : static_cast<std::uint8_t>(kAlt1 + (digit - '1'));
}

// Whether an extended key's scan code is Alt with a letter.
constexpr bool IsAltLetter(std::uint8_t code) {
  for (std::uint8_t s : kLetters)
    if (s == code) return true;
  return false;
}

}  // namespace devices::scan
