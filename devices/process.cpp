#include "devices/process.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "devices/backend.h"
#include "devices/event_log.h"
#include "devices/files.h"
#include "devices/whole_write.h"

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
  return WriteWhole(fd, bytes, WriteRule{.againAfterSignal = true, .brokenPipeFails = true});
}

void Halt(std::uint8_t status) {
  CloseAllFiles();
  LogResult(status);
  CurrentBackend().End(status);
  std::abort();  // a backend's End does not return
}

}  // namespace devices
