// The one interface between the device layer and what shows the screen and gives input:
// the user's terminal, or the headless console of the tests.
#pragma once

#include <cstdint>

namespace devices {

// Why input is asked for. The keyboard's "key available?" poll and a read of the mouse only
// look; after several in a row that found nothing, with nothing drawn, they may wait for input.
// A key read waits until input came.
enum class Poll { kKeys, kMouse, kUntilInput };

struct Backend {
  virtual ~Backend() = default;
  // Whether the display counts as a Hercules monochrome adapter.
  virtual bool Hercules() = 0;
  // Buttons of the attached mouse; 0 when there is none.
  virtual int MouseButtons() = 0;
  // Shows what changed and takes the input that has arrived (DeliverKey, DeliverMouse,
  // DeliverBreak). With Poll::kUntilInput, blocks until some input came.
  virtual void Pump(Poll poll) = 0;
  // Something was drawn through the console; the backend may show it now.
  virtual void Drawn() = 0;
  virtual void Beep() = 0;
  // Shows what was drawn, now: an answer is given where a person's key would have been read,
  // and a person watching sees each step. Nothing to do where nothing is shown.
  virtual void Show() {}
  // Ends the process with the status after showing the last screen.
  [[noreturn]] virtual void End(std::uint8_t status) = 0;
};

// The backend in force. Every start-up chooses one before the console, keyboard or mouse is
// used; without one, CurrentBackend stops the process with a message (a programming error).
void UseBackend(Backend* backend);
Backend& CurrentBackend();

}  // namespace devices
