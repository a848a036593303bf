// The terminal's modes while the program runs and the one way back to its normal state.
// Restore is idempotent and safe in a signal handler: a fixed byte string and tcsetattr.
#pragma once

#include <string_view>

namespace devices::terminal {

// Remembers the terminal's modes on these descriptors and the bytes that set the program's
// output modes up (enter) and take them down again (leave). False when they are no terminal.
bool SaveModes(int inputFd, int outputFd, std::string_view enter, std::string_view leave);

// Raw mode: no echo, no line mode, no signals from keys, reads that never wait; then the
// enter bytes. Safe in a signal handler.
void EnterRawMode();

// The bytes that end the leave string before the modes are restored (cursor placement);
// set by the main flow after every screen update. Not from a signal handler.
void SetLeaveTail(std::string_view tail);

// Writes the leave bytes and the tail, then puts the saved modes back and drops unread
// input. Does nothing when the terminal is not in raw mode. Safe in a signal handler.
void RestoreTerminal();

// Whether raw mode is in force.
bool RawModeActive();

}  // namespace devices::terminal
