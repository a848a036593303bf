#include "devices/mouse_driver.h"

#include <algorithm>

#include "devices/backend.h"
#include "devices/fixed_queue.h"
#include "devices/keyboard.h"

namespace devices {

namespace {

struct MouseEvent {
  int column, row;
  std::uint8_t buttons;
};

struct DriverState {
  int hideCounter = 1;  // the cursor shows at 0
  int x = 320, y = 96;  // pixels, multiples of 8
  std::uint8_t buttons = 0;
  // Every reported state is seen by at least one read, so a quick click is never lost.
  FixedQueue<MouseEvent, 1024> events;
};

DriverState driver;

constexpr int kMaxX = 639, kMaxY = 199;

void Centre() {
  // Rounded down to a cell's edge: 640 / 2 gives 320, and 200 / 2 = 100 becomes 96, which is
  // column 41, row 13.
  driver.x = (kMaxX + 1) / 2 / 8 * 8;
  driver.y = (kMaxY + 1) / 2 / 8 * 8;
}

}  // namespace

void MouseInterrupt(MouseRegisters& regs) {
  Backend& backend = CurrentBackend();
  int buttons = backend.MouseButtons();
  if (buttons == 0) return;  // no driver: nothing answers, a reset reads back AX 0
  switch (regs.ax) {
    case 0:
      regs.ax = 0xFFFF;
      regs.bx = static_cast<std::uint16_t>(buttons);
      driver.hideCounter = 1;
      driver.events.clear();
      Centre();
      break;
    case 1:
      // Stops at 0, so surplus shows are not saved up against a later hide.
      if (driver.hideCounter > 0) --driver.hideCounter;
      break;
    case 2:
      if (driver.hideCounter < 0x7FFF) ++driver.hideCounter;
      break;
    case 3: {
      if (driver.events.empty()) {
        backend.Pump(Poll::kMouse);
        // A loop that waits for a button's release must still end at Ctrl-C.
        CheckBreak();
      }
      if (!driver.events.empty()) {
        MouseEvent e = driver.events.front();
        driver.events.pop_front();
        // Column 80 gives 632, the left edge of the last cell; anything further is held there.
        driver.x = std::clamp((e.column - 1) * 8, 0, kMaxX / 8 * 8);
        driver.y = std::clamp((e.row - 1) * 8, 0, kMaxY / 8 * 8);
        driver.buttons = e.buttons;
      }
      regs.bx = driver.buttons;
      regs.cx = static_cast<std::uint16_t>(driver.x);
      regs.dx = static_cast<std::uint16_t>(driver.y);
      break;
    }
    default:
      break;
  }
}

MousePointer PointerState() {
  return MousePointer{driver.x / 8 + 1, driver.y / 8 + 1,
                      driver.hideCounter == 0 && CurrentBackend().MouseButtons() != 0};
}

void DeliverMouse(int column, int row, std::uint8_t buttons) {
  driver.events.push_back(MouseEvent{column, row, buttons});  // dropped when full
}

bool MouseEventsWaiting() {
  return !driver.events.empty();
}

void ReleaseMouseButtons() {
  // The newest queued state counts before the driver's own, which lags behind until the queue is
  // read.
  const MouseEvent* last = driver.events.empty() ? nullptr : &driver.events.back();
  std::uint8_t held = last != nullptr ? last->buttons : driver.buttons;
  if (held == 0) return;
  int column = last != nullptr ? last->column : driver.x / 8 + 1;
  int row = last != nullptr ? last->row : driver.y / 8 + 1;
  DeliverMouse(column, row, 0);
}

void ResetMouseDriver() {
  driver = DriverState{};
  Centre();
}

}  // namespace devices
