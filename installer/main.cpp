// The program's entry on a POSIX host: the answers to --help and --version, the options, the
// host's start-up, then the installer's own start-up and steps.
#include <cstdio>
#include <string>

#include "devices/terminal/host_start.h"
#include "installer/command_line.h"
#include "installer/main_sequence.h"

int main(int argc, char** argv) {
  // Before any host start-up: these need no terminal and no drives.
  if (installer::AnswerCommandLine(argc, argv)) return 0;
  std::string error;
  if (!installer::ReadOptions(argc, argv, error)) {
    std::fprintf(stderr, "installer: %s\n", error.c_str());
    return 0;
  }
  if (!devices::StartHost("installer", argv[0])) return 0;
  installer::InstallerMain();
}
