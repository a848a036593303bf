#include "devices/terminal/signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/terminal/raw_mode.h"

namespace devices::terminal {

namespace {

int pipeFds[2] = {-1, -1};
std::atomic<bool> pending{false};
std::atomic<bool> resized{false}, continued{false}, terminate{false}, interrupt{false};
struct sigaction previousFatal[NSIG];
sigset_t beforeHold;

// Signals whose default action ends the process without a fault of its own; the terminal is
// given back first. Ones the parent left ignored stay ignored.
constexpr int kEndingSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void Wake() {
  pending.store(true);
  int saved = errno;
  char byte = 0;
  [[maybe_unused]] ssize_t n = write(pipeFds[1], &byte, 1);
  errno = saved;
}

void OnResize(int) {
  resized.store(true);
  Wake();
}

void OnTerminate(int) {
  if (terminate.exchange(true)) {
    // Asked a second time while the first request is unanswered: the program is stuck.
    RestoreTerminal();
    _exit(255);
  }
  Wake();
}

void OnInterrupt(int) {
  interrupt.store(true);
  Wake();
}

void OnStop(int) {
  int saved = errno;
  RestoreTerminal();
  raise(SIGSTOP);  // returns after SIGCONT, whose handler has put raw mode back
  errno = saved;
}

void OnContinue(int) {
  int saved = errno;
  EnterRawMode();
  errno = saved;
  continued.store(true);
  Wake();
}

// A fault or a signal that ends the process: leave the terminal usable, then let the
// previous disposition act.
void OnFatal(int sig) {
  RestoreTerminal();
  sigaction(sig, &previousFatal[sig], nullptr);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(sig);
}

void HandleFatal(int sig) {
  struct sigaction action {};
  action.sa_handler = OnFatal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(sig, &action, &previousFatal[sig]);
}

// The parent, process group and session of a process, from /proc.
bool ReadStat(pid_t pid, pid_t& parent, pid_t& group, pid_t& session) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char line[1024];
  bool ok = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!ok) return false;
  const char* end = std::strrchr(line, ')');  // the command name may hold anything
  if (end == nullptr) return false;
  char state;
  int p, g, s;
  if (std::sscanf(end + 1, " %c %d %d %d", &state, &p, &g, &s) != 4) return false;
  parent = p;
  group = g;
  session = s;
  return true;
}

// A member's parent outside the group but in the same session is a shell that can
// continue the group.
bool HasJobControlParent(pid_t parent, pid_t group, pid_t session) {
  if (parent <= 0) return false;
  pid_t pp, pg, ps;
  if (!ReadStat(parent, pp, pg, ps)) return false;
  return pg != group && ps == session;
}

void Handle(int sig, void (*handler)(int), int flags = SA_RESTART) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

sigset_t HeldSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGWINCH})
    sigaddset(&set, sig);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  return set;
}

}  // namespace

bool InstallSignalHandlers() {
  if (pipeFds[0] < 0) {
    if (pipe(pipeFds) != 0) return false;
    for (int fd : pipeFds) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  Handle(SIGWINCH, OnResize);
  Handle(SIGTERM, OnTerminate);
  Handle(SIGHUP, OnTerminate);
  Handle(SIGQUIT, OnTerminate);
  Handle(SIGINT, OnInterrupt);
  Handle(SIGTSTP, OnStop);
  Handle(SIGCONT, OnContinue);
  for (int sig : kFaultSignals) HandleFatal(sig);
  for (int sig : kEndingSignals) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    if (now.sa_handler != SIG_IGN) HandleFatal(sig);
  }
  return true;
}

int WakeFd() {
  return pipeFds[0];
}

bool SignalsPending() {
  return pending.load(std::memory_order_relaxed);
}

SignalNotes TakeSignalNotes() {
  pending.store(false);
  char drain[64];
  while (read(pipeFds[0], drain, sizeof drain) > 0) {
  }
  SignalNotes notes;
  notes.resized = resized.exchange(false);
  notes.continued = continued.exchange(false);
  notes.terminate = terminate.load();
  notes.interrupt = interrupt.exchange(false);
  return notes;
}

void HoldSignals(bool hold) {
  if (hold) {
    sigset_t set = HeldSet();
    sigprocmask(SIG_BLOCK, &set, &beforeHold);
  } else {
    sigprocmask(SIG_SETMASK, &beforeHold, nullptr);
  }
}

bool TerminateRequested() {
  return terminate.load();
}

bool WaitWritable(int fd) {
  // The stop and continue requests stay held: their handlers would write into the
  // unfinished output.
  sigset_t mask = beforeHold;
  sigaddset(&mask, SIGTSTP);
  sigaddset(&mask, SIGCONT);
  pollfd fds[2] = {{fd, POLLOUT, 0}, {pipeFds[0], POLLIN, 0}};
  // On the way out after a request, whose wake-up byte is long taken, only a short wait.
  timespec brief{0, 100 * 1000 * 1000};
  bool leaving = TerminateRequested();
  int n = ppoll(fds, pipeFds[0] >= 0 ? 2 : 1, leaving ? &brief : nullptr, &mask);
  if (n == 0) return false;
  if (fds[1].revents & POLLIN) {
    // The notes stay for the main flow; only the bytes go, or the wait would spin.
    char drain[64];
    while (read(pipeFds[0], drain, sizeof drain) > 0) {
    }
  }
  if (n < 0) return errno != EINTR || !TerminateRequested();
  if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
  return (fds[0].revents & POLLOUT) != 0 || !TerminateRequested();
}

bool JobControlCanContinue() {
  pid_t group = getpgrp();
  pid_t session = getsid(0);
  if (HasJobControlParent(getppid(), group, session)) return true;
  // Other members of the group (a pipeline, a wrapping sh -c) may have such a parent.
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0') continue;
    pid_t parent, g, s;
    if (!ReadStat(static_cast<pid_t>(pid), parent, g, s) || g != group) continue;
    if (HasJobControlParent(parent, group, session)) {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace devices::terminal
