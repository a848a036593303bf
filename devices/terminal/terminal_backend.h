// The terminal backend: the console, keyboard, mouse and display on the user's terminal.
#pragma once

#include <string>

#include "devices/backend.h"

namespace devices {

// Puts the terminal into raw mode and gives the backend that shows the console on it.
// Null, with the reason in 'error', when standard input or output is no terminal or the
// terminal cannot position its cursor.
Backend* StartTerminal(std::string& error);

}  // namespace devices
