// The headless console: the screen stays in memory and input comes from a script. Scripted
// input is handed out only while the program waits for it, one step at a time, as a user at
// the keyboard would give it; a program that waits when the script has nothing left fails
// with the screen it was stuck on instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "devices/backend.h"
#include "devices/keyboard.h"

namespace devices {

// How the process ended in a headless run.
struct ProcessEnded {
  std::uint8_t status;
};

// The program waited for input that the script no longer has (or the screen was not what a
// step expected). what() holds the reason and the screen.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScriptStep {
  enum class Kind { kKeys, kMouse, kAction, kExpect } kind = Kind::kKeys;
  std::deque<Keystroke> keys;  // kKeys: delivered together (type-ahead when more than one)
  bool breakKey = false;       // kKeys: Ctrl-Break instead of keys
  int column = 0, row = 0;     // kMouse
  std::uint8_t buttons = 0;
  std::function<void()> action;  // kAction
  std::string text;              // kExpect: UTF-8 text that must be on the screen
};

struct HeadlessBackend : Backend {
  bool hercules = false;
  int mouseButtons = 2;
  std::deque<ScriptStep> script;
  int idlePolls = 0;         // polls in a row that found nothing
  int idleThreshold = 1000;  // polls in a row that count as waiting
  long beeps = 0;

  bool Hercules() override { return hercules; }
  int MouseButtons() override { return mouseButtons; }
  void Pump(Poll poll) override;
  void Drawn() override {}
  void Beep() override { ++beeps; }
  [[noreturn]] void End(std::uint8_t status) override;

 private:
  void Advance();  // runs the next step or fails
};

// The whole screen as UTF-8 text, one line per row, for failure messages.
std::string ScreenDump();

}  // namespace devices
