/*
 * Finds the tmux server and pane that the program runs under, and asks tmux whether the clients
 * showing that pane take UTF-8. FindTmux fills a TmuxPlace from the program's own environment, or
 * failing that from its ancestors' under /proc. TmuxClientsUtf8 takes that place, runs the tmux
 * command under a time limit and passes its output to ReadClientsUtf8, which reduces the lines to
 * one verdict. A failed or late command gives kUnknown, which is kept apart from an empty answer,
 * kNoClient.
 */
#include "devices/terminal/multiplexer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

extern char** environ;

namespace devices::terminal {

namespace {

// How far up the processes the environment is looked for, and how long tmux may take.
constexpr int kMaxAncestors = 16;
constexpr std::chrono::milliseconds kTmuxWait{500};

bool PlaceFrom(std::string_view tmux, std::string_view pane, TmuxPlace& place) {
  if (tmux.empty() || pane.empty()) return false;
  // Only the part before the first comma is the socket: "/tmp/a,12,0" gives "/tmp/a". Without a
  // comma find gives npos and the whole value is taken.
  place.socket = std::string(tmux.substr(0, tmux.find(',')));
  place.pane = std::string(pane);
  return !place.socket.empty();
}

// A file that cannot be opened reads as an empty string, which the callers take as nothing found.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// TMUX and TMUX_PANE in a process's environment (NUL-separated, as /proc gives it).
bool PlaceInEnvironment(const std::string& environment, TmuxPlace& place) {
  std::string_view tmux, pane;
  std::string_view all(environment);
  while (!all.empty()) {
    std::string_view entry = all.substr(0, all.find('\0'));
    // Skips the entry and its NUL; a last entry without a NUL uses up the rest, so the loop ends.
    all.remove_prefix(entry.size() < all.size() ? entry.size() + 1 : all.size());
    if (entry.rfind("TMUX=", 0) == 0) tmux = entry.substr(5);
    if (entry.rfind("TMUX_PANE=", 0) == 0) pane = entry.substr(10);
  }
  return PlaceFrom(tmux, pane, place);
}

// The parent of a process, from /proc/<pid>/stat (the field after the name in parentheses).
pid_t ParentOf(pid_t pid) {
  std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  // The name may itself hold parentheses, so the last ')' counts. In "7 (a) b) S 42 ..." the
  // parent's number starts four characters after it, past the blank, the state letter and another
  // blank.
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return 0;
  return static_cast<pid_t>(std::strtol(stat.c_str() + close + 4, nullptr, 10));
}

// Runs tmux with the arguments; its standard output, or false when it could not be run, did
// not end within the wait or failed.
bool RunTmux(const char* const* argv, std::string& output) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // No signal of ours held or handled in the child.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Ignored signals would stay ignored across exec, so they are set back to default as well.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  int spawned =
      posix_spawnp(&child, "tmux", &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While this end stayed open here, read would never report the end of the output.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return false;
  }
  auto deadline = std::chrono::steady_clock::now() + kTmuxWait;
  bool ended = false;
  for (;;) {
    // Worked out afresh on each pass, so that interruptions and small pieces of output cannot
    // stretch the total wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buffer[512];
    ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended = true;
      break;
    }
    // Past the limit the output is still read but dropped, so that the child does not block on a
    // full pipe.
    if (output.size() < 64 * 1024) output.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool FindTmux(TmuxPlace& place) {
  const char* tmux = std::getenv("TMUX");
  const char* pane = std::getenv("TMUX_PANE");
  if (PlaceFrom(tmux != nullptr ? tmux : "", pane != nullptr ? pane : "", place)) return true;
  pid_t pid = getppid();
  for (int depth = 0; depth < kMaxAncestors && pid > 1; ++depth) {
    std::string environment = ReadWhole("/proc/" + std::to_string(pid) + "/environ");
    // Both variables must come from the same process; a socket from one is never paired with a
    // pane from another.
    if (PlaceInEnvironment(environment, place)) return true;
    pid = ParentOf(pid);
  }
  return false;
}

ClientsUtf8 ReadClientsUtf8(const std::string& lines) {
  bool any = false, all = true;
  std::string_view rest(lines);
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(line.size() < rest.size() ? line.size() + 1 : rest.size());
    if (line.empty()) continue;
    // One unexpected line makes the whole answer unknown, even after good ones. Otherwise "1\n0\n"
    // gives kNotAll and "1\n1\n" kAll.
    if (line != "0" && line != "1") return ClientsUtf8::kUnknown;
    any = true;
    all = all && line == "1";
  }
  if (!any) return ClientsUtf8::kNoClient;
  return all ? ClientsUtf8::kAll : ClientsUtf8::kNotAll;
}

ClientsUtf8 TmuxClientsUtf8(const TmuxPlace& place) {
  const char* argv[] = {"tmux",
                        "-S",
                        place.socket.c_str(),
                        "list-clients",
                        "-t",
                        place.pane.c_str(),
                        "-F",
                        "#{client_utf8}",
                        nullptr};
  std::string output;
  if (!RunTmux(argv, output)) return ClientsUtf8::kUnknown;
  return ReadClientsUtf8(output);
}

}  // namespace devices::terminal
