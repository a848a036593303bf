/*
 * Formats through std::to_string, so a negative number keeps its minus sign.
 */
#include "devices/text.h"

#include <string>

namespace devices {

String Decimal(long long value) {
  return String(std::to_string(value));
}

}  // namespace devices
