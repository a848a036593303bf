/*
 * Loops over write() until the buffer is gone or a call fails, with SIGPIPE optionally blocked
 * around the loop so that a lost reader shows up as EPIPE.
 */
#include "devices/whole_write.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace devices {

bool WriteWhole(int fd, std::string_view bytes, WriteRule rule, std::size_t* written) {
  sigset_t pipeOnly, before;
  bool wasPending = false;
  if (rule.brokenPipeFails) {
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeOnly, &before);
    sigset_t pending;
    sigpending(&pending);
    wasPending = sigismember(&pending, SIGPIPE) == 1;
  }
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR && rule.againAfterSignal) continue;
    if (n == 0) errno = EIO;
    ok = false;
    break;
  }
  if (rule.brokenPipeFails) {
    // The signal calls below may change errno, which the caller reads.
    int saved = errno;
    // A SIGPIPE that was pending before the call stays pending; only one raised by this write is
    // consumed, before the old mask comes back and would deliver it.
    if (!ok && !wasPending) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        timespec none{0, 0};
        sigtimedwait(&pipeOnly, nullptr, &none);
      }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved;
  }
  if (written != nullptr) *written = done;
  return ok;
}

}  // namespace devices
