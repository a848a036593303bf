// The program's entry on a POSIX host: the host configuration, the terminal, then the
// installer's own start-up and steps.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "devices/backend.h"
#include "devices/drives.h"
#include "devices/terminal/terminal_backend.h"
#include "installer/main_sequence.h"

namespace {
std::string OwnFile(const char* argv0) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
  return argv0;
}
std::string WorkingDir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}
}  // namespace

int main(int, char** argv) {
  std::string error;
  if (!devices::ConfigureDrives(std::getenv("DOS_DRIVES"), std::getenv("DOS_FREE"),
                                OwnFile(argv[0]), WorkingDir(), error)) {
    std::fprintf(stderr, "installer: %s\n", error.c_str());
    return 0;
  }
  devices::Backend* terminal = devices::StartTerminal(error);
  if (!terminal) {
    std::fprintf(stderr, "installer: %s\n", error.empty() ? "needs a terminal" : error.c_str());
    return 0;
  }
  devices::UseBackend(terminal);
  installer::InstallerMain();
}
