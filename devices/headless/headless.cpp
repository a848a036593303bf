/*
 * Plays a script in place of a user, and fails the run when the program and the script disagree.
 * Pump judges when the program is waiting and calls Advance, which checks expectations at the
 * front of the script against the console's cells, then delivers one step of input or runs its
 * action. Failed expectations, an exhausted script and the end of the process all leave as
 * exceptions.
 */
#include "devices/headless/headless.h"

#include <cstdio>

#include "devices/console.h"
#include "devices/mouse_driver.h"

namespace devices {

namespace {
std::string RowText(int row) {
  std::string line;
  for (int col = 1; col <= kColumns; ++col)
    AppendUtf8(line, kCp437ToUnicode[Console.cells[(row - 1) * kColumns + col - 1].character]);
  return line;
}

bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= kRows; ++row)
    if (RowText(row).find(text) != std::string::npos) return true;
  return false;
}
}  // namespace

std::string ScreenDump() {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d|", row);
    out += label + RowText(row) + "|\n";
  }
  return out;
}

void HeadlessBackend::Pump(Poll poll) {
  // A wait for input goes on at once; other polls count up first: with a threshold of 1000, 999
  // return here and the next one advances.
  if (poll != Poll::kUntilInput && ++idlePolls < idleThreshold) return;
  idlePolls = 0;
  Advance();
}

void HeadlessBackend::Advance() {
  while (!script.empty() && script.front().kind == ScriptStep::Kind::kExpect) {
    std::string text = script.front().text;
    if (!ScreenShows(text))
      throw ScriptExhausted("the program waits for input, and the screen does not show \"" + text +
                            "\":\n" + ScreenDump());
    script.pop_front();
  }
  if (script.empty())
    throw ScriptExhausted("the program waits for input that the script no longer has:\n" +
                          ScreenDump());
  // Taken off the queue before it runs, so an action may itself change the script.
  ScriptStep step = std::move(script.front());
  script.pop_front();
  switch (step.kind) {
    case ScriptStep::Kind::kKeys:
      if (step.breakKey) DeliverBreak();
      for (Keystroke k : step.keys) DeliverKey(k);
      break;
    case ScriptStep::Kind::kMouse:
      DeliverMouse(step.column, step.row, step.buttons);
      break;
    case ScriptStep::Kind::kAction:
      step.action();
      break;
    case ScriptStep::Kind::kExpect:
      break;
  }
}

void HeadlessBackend::End(std::uint8_t status) {
  throw ProcessEnded{status};
}

}  // namespace devices
