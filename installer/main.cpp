// The program's entry on a POSIX host: the host's start-up, then the installer's own start-up
// and steps.
#include "devices/terminal/host_start.h"
#include "installer/main_sequence.h"

int main(int, char** argv) {
  if (!devices::StartHost("installer", argv[0])) return 0;
  installer::InstallerMain();
}
