// Driving a shown menu with keys and the mouse.
#pragma once

#include <array>
#include <cstdint>

namespace textui {

// Scan codes of Alt+A .. Alt+Z.
inline constexpr std::array<std::uint8_t, 26> AltScanCodes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

inline constexpr std::uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D,
                              kScanF1 = 0x3B;
inline constexpr std::uint8_t kEnter = 13, kEsc = 27;

bool IsAltLetter(std::uint8_t scan);
std::int16_t RunMenu(std::int16_t menuId);
std::int16_t SelectFromMenu(std::int16_t menuId);

}  // namespace textui
