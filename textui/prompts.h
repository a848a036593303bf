// The Okay prompt and the message box.
#pragma once

#include <cstdint>

#include "devices/text.h"

namespace textui {

inline constexpr std::int16_t kMessageWindowId = -3;

// Shows the Okay button at col, row with its hint on the status line and waits until it is
// chosen (Enter, O or a click); other ways out of the menu show it again. Reads a pending I/O
// status first, so that the button can be drawn.
void WaitForOkay(std::uint8_t col, std::uint8_t row);
// Three lines in a shadowed box in the message colours on rows 10 to 16, centred across the
// screen, with the Okay button; the box is gone once Okay is chosen. A line1 alone shows on
// the middle row.
void MessageBox(const devices::String& line1, const devices::String& line2,
                const devices::String& line3);

}  // namespace textui
