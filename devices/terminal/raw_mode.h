// The terminal's modes while the program runs and the one way back to its normal state.
// Restore is idempotent and safe in a signal handler: a fixed byte string and tcsetattr.
// Output goes to a description of the terminal opened for it alone, non-blocking, so that a
// stalled terminal never holds the program for good and the flags of the descriptors shared
// with the shell stay as they are.
#pragma once

#include <string_view>

namespace devices::terminal {

// Remembers the terminal's modes on these descriptors and the bytes that set the program's
// output modes up (enter) and take them down again (leave). False when they are no terminal.
bool SaveModes(int inputFd, int outputFd, std::string_view enter, std::string_view leave);

// Where screen output goes: the terminal opened afresh, non-blocking (the given output
// descriptor when it cannot be opened).
int OutputFd();

// The interrupt and suspend characters of the saved modes; -1 where one is switched off.
struct ControlCharacters {
  int interrupt = -1, suspend = -1;
};
ControlCharacters SavedControlCharacters();

// Raw mode: no echo, no line mode, no signals from keys, reads that never wait; then the
// enter bytes. Safe in a signal handler.
void EnterRawMode();

// Modes switched on later (once the terminal has said what it is): their enter bytes are
// written now and again after every stop, their leave bytes come first on the way back. Not
// from a signal handler.
void AddModes(std::string_view enter, std::string_view leave);

// The bytes that end the leave string before the modes are restored (cursor placement);
// set by the main flow after every screen update. Not from a signal handler.
void SetLeaveTail(std::string_view tail);

// A screen write stopped inside its bytes (the terminal stalled): the leave string then
// starts by cancelling an unfinished escape sequence.
void NoteOutputCut(bool cut);

// Writes the leave bytes and the tail, then puts the saved modes back and drops unread
// input. Does nothing when the terminal is not in raw mode. Safe in a signal handler; waits
// only briefly for a stalled terminal.
void RestoreTerminal();

// The bytes written after the restore when the program ends (the last screen's text where the
// terminal is too small to show it); set by the main flow, not from a signal handler.
void SetLastWords(std::string_view bytes);

// The end: RestoreTerminal, then the last words. Does nothing when the terminal is not in raw
// mode. Safe in a signal handler.
void EndTerminal();

// Whether raw mode is in force. Exists for the tests.
bool RawModeActive();

}  // namespace devices::terminal
