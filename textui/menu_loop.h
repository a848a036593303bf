// Driving a shown menu with keys and the mouse.
#pragma once

#include <cstdint>

namespace textui {

// Character codes of Enter and Esc.
inline constexpr std::uint8_t kEnter = 13, kEsc = 27;

// Lets the user choose from a shown menu: arrows move the bar, Enter or a click on an item
// chooses it, a hotkey chooses its item at once, Esc (with a close box only) or the close box
// gives 0. Left, Right and Alt+letter hide the menu and give 0 with the key queued again; a
// click on row 1 gives 0 at once. Otherwise the chosen item's value; 0 for a menu not shown.
std::int16_t RunMenu(std::int16_t menuId);
// RunMenu again for as long as it gives -1.
std::int16_t SelectFromMenu(std::int16_t menuId);

}  // namespace textui
