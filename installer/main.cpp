// The program's entry on a POSIX host: the answers to --help and --version, the host's
// start-up, then the installer's own start-up and steps.
#include "devices/terminal/host_start.h"
#include "installer/command_line.h"
#include "installer/main_sequence.h"

int main(int argc, char** argv) {
  // Before any host start-up: these need no terminal and no drives.
  if (auto status = installer::AnswerCommandLine(argc, argv)) return *status;
  if (!devices::StartHost("installer", argv[0])) return 0;
  installer::InstallerMain();
}
