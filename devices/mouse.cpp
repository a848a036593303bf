/*
 * Keeps two flags in front of the driver, so that repeated shows or hides move its hide counter
 * only once. While MousePresent is false, only MouseReset calls the driver.
 */
#include "devices/mouse.h"

#include "devices/mouse_driver.h"

namespace devices {

bool MousePresent = false;
bool MouseVisible = false;

namespace {
MouseRegisters Call(std::uint16_t function) {
  MouseRegisters regs;
  regs.ax = function;
  MouseInterrupt(regs);
  return regs;
}
}  // namespace

void MouseInit() {
  MousePresent = false;
  MouseVisible = false;
}

std::int16_t MouseReset() {
  MouseRegisters regs = Call(0);
  // With no driver the registers come back unchanged, so AX still holds the 0 of the request.
  MousePresent = regs.ax != 0;
  MouseVisible = false;
  return MousePresent ? static_cast<std::int16_t>(regs.bx) : 0;
}

void MouseShow() {
  if (MousePresent && !MouseVisible) {
    Call(1);
    MouseVisible = true;
  }
}

void MouseHide() {
  if (MousePresent && MouseVisible) {
    Call(2);
    MouseVisible = false;
  }
}

void MouseState(std::int16_t& x, std::int16_t& y, std::uint8_t& buttons) {
  if (!MousePresent) {
    buttons = 0;
    return;
  }
  MouseRegisters regs = Call(3);
  buttons = static_cast<std::uint8_t>(regs.bx & 0xFF);
  x = static_cast<std::int16_t>(regs.cx);
  y = static_cast<std::int16_t>(regs.dx);
}

bool MouseButtonDown() {
  if (!MousePresent) return false;
  return (Call(3).bx & 0xFF) != 0;
}

void MouseWaitRelease() {
  if (!MousePresent) return;
  // Each turn reads at most one queued state, so a waiting press and release end the loop on the
  // second read.
  while (MouseButtonDown()) {
  }
}

}  // namespace devices
