// The mouse layer over the driver: show and hide can be repeated without effect.
#pragma once

#include <cstdint>

namespace devices {

extern bool MousePresent;
extern bool MouseVisible;

// The layer's start-up: both flags false, no driver call.
void MouseInit();

// Resets the driver; the button count as the driver reports it, 0 without a driver.
std::int16_t MouseReset();
void MouseShow();
void MouseHide();
// Without a driver: buttons 0, x and y left as they were.
void MouseState(std::int16_t& x, std::int16_t& y, std::uint8_t& buttons);
bool MouseButtonDown();
void MouseWaitRelease();

}  // namespace devices
