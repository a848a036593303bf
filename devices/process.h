// The run time: start-up and the end of the process.
#pragma once

#include <cstdint>

namespace devices {

// The run time's start: a write past the host's file-size limit fails with a status instead of
// ending the process.
void RunTimeStart();

// Ends the process with a status: open files closed, the screen left as it is.
[[noreturn]] void Halt(std::uint8_t status);

}  // namespace devices
