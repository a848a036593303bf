// The resident mouse driver, software interrupt 0x33, functions 0 to 3.
#pragma once

#include <cstdint>

namespace devices {

struct MouseRegisters {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// Function in AX: 0 reset (AX 0xFFFF and BX the button count when a mouse is attached, else
// AX 0; cursor hidden with hide counter 1, pointer centred), 1 show (lowers the hide counter
// while it is above 0), 2 hide (raises it), 3 state (BX buttons, bit 0 left, bit 1 right; CX, DX
// the position in pixels, 8 per cell). Other functions do nothing.
void MouseInterrupt(MouseRegisters& regs);

// What the driver shows: the pointer's cell (1-based) and whether its cursor is visible.
struct MousePointer {
  int column = 41;
  int row = 13;
  bool visible = false;
};
MousePointer PointerState();

// Called by a backend: the mouse moved to a cell (1-based) with these buttons down.
void DeliverMouse(int column, int row, std::uint8_t buttons);
// Whether reported mouse events wait to be read.
bool MouseEventsWaiting();

// Called by a backend that may have missed a release (the input dropped at a stop, a
// resize): no button counts as held any more, where the pointer last was.
void ReleaseMouseButtons();

// Back to the start condition (no events, counter 1, centred).
void ResetMouseDriver();

}  // namespace devices
