#include "devices/process.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "devices/backend.h"
#include "devices/event_log.h"
#include "devices/files.h"

namespace devices {

namespace {
Backend* backend = nullptr;
}  // namespace

void UseBackend(Backend* b) {
  backend = b;
}

Backend& CurrentBackend() {
  if (backend == nullptr) {
    // A start-up that forgot UseBackend: nothing could show the screen or give input.
    std::fputs("devices: no backend in use (UseBackend was not called)\n", stderr);
    std::abort();
  }
  return *backend;
}

void RunTimeStart() {
  // A file-size limit must make a write fail, not kill the process with the terminal raw.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool WriteDescriptor(int fd, std::string_view bytes) {
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &before);
  bool ok = true;
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  int error = errno;
  sigaction(SIGPIPE, &before, nullptr);
  errno = error;
  return ok;
}

void Halt(std::uint8_t status) {
  CloseAllFiles();
  LogResult(status);
  CurrentBackend().End(status);
  std::abort();  // a backend's End does not return
}

}  // namespace devices
