// The program's entry on a POSIX host: the command line, the host's start-up, then the
// installer's own start-up and steps.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "devices/event_log.h"
#include "devices/files.h"
#include "devices/terminal/host_start.h"
#include "installer/check.h"
#include "installer/command_line.h"
#include "installer/main_sequence.h"
#include "installer/product_file.h"
#include "installer/unattended.h"

namespace {

// Memory kept back from the start and given up when the host has none left, so that the
// report of it can still be drawn.
constexpr std::size_t kReserve = 256 * 1024;
void* reserve = nullptr;
bool checking = false;

int Start(int argc, char** argv) {
  // Left empty before main where the host had no memory for it.
  if (installer::Product.files.empty()) installer::ResetProduct();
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
  // A dry run draws nothing: its lines go to standard output.
  if (options.check) screen = devices::ScreenChoice::kNone;
  checking = options.check;
  bool terminal = screen != devices::ScreenChoice::kNone && devices::TerminalAvailable();
  if (!installer::PrepareOptions(options, terminal)) return 0;
  // What the copy needs is there before the first screen, or the run does not start.
  if (!devices::ReserveFileBuffers(2)) {
    devices::NoteReason("out-of-memory");
    std::fputs("installer: not enough memory for the installation\n", stderr);
    devices::LogEvent("start refused: not enough memory for the installation");
    devices::LogResult(0);
    return 0;
  }
  std::string error;
  if (!devices::StartHost("installer", argv[0], screen, error)) {
    installer::RefuseStart(error);
    return 0;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // First: when even this fails, so would the exception that reports any later failure.
  reserve = std::malloc(kReserve);
  if (!reserve) {
    std::fputs("installer: not enough memory to start\n", stderr);
    return 0;
  }
  try {
    if (int status = Start(argc, argv); status >= 0) return status;
  } catch (const std::bad_alloc&) {
    std::fputs("installer: not enough memory to start\n", stderr);
    return 0;
  }
  try {
    installer::StartProduct();
    installer::StartAnswers();
    if (checking) installer::CheckInstallation();
    installer::InstallerMain();
  } catch (const std::bad_alloc&) {
    std::free(reserve);
    installer::OutOfMemory();
  }
}
