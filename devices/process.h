// The run time: start-up and the end of the process.
#pragma once

#include <cstdint>
#include <string_view>

namespace devices {

// The run time's start: a write past the host's file-size limit fails with a status instead of
// ending the process.
void RunTimeStart();

// Writes every byte to a host file descriptor, again after a signal; false with errno set when
// a write fails. A pipe without a reader fails with EPIPE instead of ending the process.
bool WriteDescriptor(int fd, std::string_view bytes);

// Ends the process with a status: open files closed, the screen left as it is.
[[noreturn]] void Halt(std::uint8_t status);

}  // namespace devices
