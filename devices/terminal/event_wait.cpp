/*
 * Wraps poll() for one wait on the terminal and the wake pipe, and counts empty polls to decide
 * whether the next may block.
 */
#include "devices/terminal/event_wait.h"

#include <poll.h>

#include <cerrno>

namespace devices::terminal {

WaitResult WaitForEvents(int inputFd, int wakeFd, int timeoutMs) {
  pollfd fds[2] = {{inputFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  int count = wakeFd >= 0 ? 2 : 1;
  WaitResult result;
  int n = poll(fds, static_cast<nfds_t>(count), timeoutMs);
  if (n < 0) {
    // Interrupted by a signal: its handler has written to the pipe.
    result.woken = errno == EINTR;
    return result;
  }
  result.input = (fds[0].revents & POLLIN) != 0;
  // poll() reports these without being asked, and input may be set along with them.
  result.hangup = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  result.woken = count == 2 && (fds[1].revents & POLLIN) != 0;
  return result;
}

int IdleTimeoutMs(const IdleCounter& c, bool inputHeld) {
  // After eight empty polls the ninth gets -1, unless input is held.
  return c.emptyPolls >= kEmptyPollsBeforeWaiting && !inputHeld ? -1 : 0;
}

void NoteEmptyPoll(IdleCounter& c) {
  if (c.emptyPolls < kEmptyPollsBeforeWaiting) ++c.emptyPolls;
}

void NoteActivity(IdleCounter& c) {
  c.emptyPolls = 0;
}

}  // namespace devices::terminal
