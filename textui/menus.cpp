// Placeholder until menus land: the built-in menus are not built yet.
#include "textui/menus.h"

namespace textui {

Menu* MenuList = nullptr;

void CreateMenu(std::int16_t, std::int8_t) {}
void AddMenuItem(std::int16_t, std::int16_t, const devices::String&, std::uint8_t) {}
void ShowMenu(std::int16_t, std::uint8_t, std::uint8_t, bool) {}
void HideMenu(std::int16_t) {}
void DisposeMenus() {}
Menu* FindMenu(std::int16_t) {
  return nullptr;
}
MenuItem* MenuItemAt(const Menu&, int) {
  return nullptr;
}
void InitMenus() {}

}  // namespace textui
