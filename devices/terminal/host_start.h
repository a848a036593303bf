// The start on a POSIX host: the host configuration, then the user's terminal.
#pragma once

namespace devices {

// Sets up the drive map from the environment (DOS_DRIVES, DOS_FREE), the program's own file
// and the working directory, then puts the terminal into raw mode and uses it as the backend.
// On failure writes "<program>: <reason>" on standard error and gives false; the program then
// ends with status 0.
bool StartHost(const char* program, const char* argv0);

}  // namespace devices
