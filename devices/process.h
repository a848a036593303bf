// The run time: start-up and the end of the process.
#pragma once

#include <cstdint>

namespace devices {

// Memory, standard output and the run time's handlers (Ctrl-Break, critical errors).
void RunTimeStart();

// Ends the process with a status: open files closed, the screen left as it is.
[[noreturn]] void Halt(std::uint8_t status);

}  // namespace devices
