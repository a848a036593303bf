/*
 * Names the event program, then sets up the drives, and only then picks the one backend handed to
 * UseBackend, so a failed drive setup returns before StartTerminal is called.
 */
#include "devices/terminal/host_start.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "devices/backend.h"
#include "devices/drives.h"
#include "devices/event_log.h"
#include "devices/no_screen.h"
#include "devices/terminal/terminal_backend.h"

namespace devices {

namespace {

std::string OwnFile(const char* argv0) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink writes no terminating zero, so its result gives the length; on failure argv0 serves,
  // which may be a bare name.
  if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
  return argv0 ? argv0 : "";
}

std::string WorkingDir() {
  char buf[4096];
  // getcwd fails if the path outgrows the buffer or the directory was removed; the root then
  // stands in.
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

}  // namespace

bool TerminalAvailable() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool StartHost(const char* program, const char* argv0, ScreenChoice screen, std::string& error) {
  NameEventProgram(program);
  if (!ConfigureDrives(std::getenv("DOS_DRIVES"), std::getenv("DOS_FREE"), OwnFile(argv0),
                       WorkingDir(), error))
    return false;
  // Under kTerminalIfThere, redirecting just one of the two streams already means no screen;
  // kTerminal skips this check.
  if (screen == ScreenChoice::kNone ||
      (screen == ScreenChoice::kTerminalIfThere && !TerminalAvailable())) {
    UseBackend(StartNoScreen());
    return true;
  }
  Backend* terminal = StartTerminal(error);
  if (terminal == nullptr) return false;
  UseBackend(terminal);
  return true;
}

}  // namespace devices
