// The one loop that writes a whole buffer to a host descriptor. Its callers differ on purpose
// in what a signal and a reader that went away mean, and say so with the rule.
#pragma once

#include <cstddef>
#include <string_view>

namespace devices {

struct WriteRule {
  // EINTR: write the rest (false: stop there, errno EINTR).
  bool againAfterSignal = true;
  // A pipe or socket without a reader fails the write with EPIPE instead of ending the
  // process: SIGPIPE is held for the write and one it raised is taken back. A log whose reader
  // went away must not stop the installation. Off, only write() is called (safe in a signal
  // handler).
  bool brokenPipeFails = false;
};

// Writes all of 'bytes'; true once every byte is written. Otherwise false with errno set
// (EIO where the descriptor took nothing and gave no error; EAGAIN on a non-blocking one
// that is full), and 'written' tells how many went.
bool WriteWhole(int fd, std::string_view bytes, WriteRule rule, std::size_t* written = nullptr);

}  // namespace devices
