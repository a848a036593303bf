// Driving a shown menu with keys and the mouse.
#pragma once

#include <cstdint>

namespace textui {

// Character codes of Enter and Esc.
inline constexpr std::uint8_t kEnter = 13, kEsc = 27;

std::int16_t RunMenu(std::int16_t menuId);
std::int16_t SelectFromMenu(std::int16_t menuId);

}  // namespace textui
