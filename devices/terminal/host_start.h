// The start on a POSIX host: the host configuration, then the user's terminal (or, for an
// unattended run, no screen at all).
#pragma once

#include <string>

namespace devices {

// Where the run shows its screen.
enum class ScreenChoice {
  kTerminal,         // the user's terminal; without one the start fails
  kTerminalIfThere,  // the terminal where standard input and output are one, else none
  kNone,             // no screen: event lines on standard output
};

// Whether standard input and output are a terminal.
bool TerminalAvailable();

// Sets up the drive map from the environment (DOS_DRIVES, DOS_FREE), the program's own file
// and the working directory, then puts the terminal into raw mode and uses it as the backend
// (or the backend without a screen, as 'screen' says). False with the reason in 'error'; the
// program then says so and ends with status 0.
bool StartHost(const char* program, const char* argv0, ScreenChoice screen, std::string& error);

}  // namespace devices
