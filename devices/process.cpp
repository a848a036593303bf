#include "devices/process.h"

#include <csignal>
#include <cstdlib>

#include "devices/backend.h"
#include "devices/files.h"
#include "devices/headless.h"

namespace devices {

namespace {
Backend* backend = nullptr;
}

void UseBackend(Backend* b) {
  backend = b;
}

Backend& CurrentBackend() {
  static HeadlessBackend fallback;
  return backend ? *backend : fallback;
}

void RunTimeStart() {
  // A file-size limit must make a write fail, not kill the process with the terminal raw.
  std::signal(SIGXFSZ, SIG_IGN);
}

void Halt(std::uint8_t status) {
  CloseAllFiles();
  CurrentBackend().End(status);
  std::abort();  // a backend's End does not return
}

}  // namespace devices
