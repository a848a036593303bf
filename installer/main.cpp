// The program's entry on a POSIX host: the command line, the host's start-up, then the
// installer's own start-up and steps.
#include "devices/event_log.h"
#include "devices/terminal/host_start.h"
#include "installer/command_line.h"
#include "installer/main_sequence.h"
#include "installer/unattended.h"

int main(int argc, char** argv) {
  // Before any host start-up: these need no terminal and no drives.
  installer::Options options;
  switch (installer::ReadCommandLine(argc, argv, options)) {
    case installer::CommandLine::kRun:
      break;
    case installer::CommandLine::kAnswerNotWritten:
      return 2;
    default:
      return 0;
  }
  // Answered runs take the terminal where there is one; without answers it is needed.
  devices::ScreenChoice screen = devices::ScreenChoice::kTerminal;
  if (options.answers)
    screen =
        options.noScreen ? devices::ScreenChoice::kNone : devices::ScreenChoice::kTerminalIfThere;
  bool terminal = screen != devices::ScreenChoice::kNone && devices::TerminalAvailable();
  if (!installer::PrepareOptions(options, terminal)) return 0;
  if (!devices::StartHost("installer", argv[0], screen)) {
    devices::LogEvent("start refused (the reason is on standard error)");
    devices::LogResult(0);
    return 0;
  }
  installer::StartAnswers();
  installer::InstallerMain();
}
