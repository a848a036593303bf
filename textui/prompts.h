// The Okay prompt and the message box.
#pragma once

#include <cstdint>

#include "devices/text.h"

namespace textui {

inline constexpr std::int16_t kMessageWindowId = -3;

void WaitForOkay(std::uint8_t col, std::uint8_t row);
void MessageBox(const devices::String& line1, const devices::String& line2,
                const devices::String& line3);

}  // namespace textui
