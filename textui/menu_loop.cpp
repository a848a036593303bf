// Placeholder until the menu loop lands.
#include "textui/menu_loop.h"

namespace textui {

bool IsAltLetter(std::uint8_t) {
  return false;
}
std::int16_t RunMenu(std::int16_t) {
  return 0;
}
std::int16_t SelectFromMenu(std::int16_t) {
  return 0;
}

}  // namespace textui
