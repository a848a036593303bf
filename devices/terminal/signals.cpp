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

#include "devices/signal_handler.h"
#include "devices/terminal/raw_mode.h"

namespace devices::terminal {

namespace {

int pipeFds[2] = {-1, -1};
std::atomic<bool> pending{false};
std::atomic<bool> resized{false}, continued{false}, terminate{false}, interrupt{false};
struct sigaction previousFatal[NSIG];

// The faults a program's own code raises. They are handled whatever the parent left, on a
// stack of their own so that a stack overflow still gets the terminal back, and they are never
// held: a fault raised while blocked ends the process at once.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// The other signals whose default action ends the process, besides the termination requests
// the main flow answers; the real-time signals join them at run time. Ones the parent left
// ignored stay ignored, and a handler set before (a profiler's SIGPROF) stays; not so for
// SIGABRT, which abort() raises whatever its disposition.
constexpr int kEndingSignals[] = {
    SIGABRT,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
    SIGXFSZ,   SIGPIPE, SIGIO,   SIGPWR,  SIGSYS,    SIGTRAP,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Enough for the restore and a sanitizer's report.
constexpr std::size_t kAltStackSize = 128 * 1024;
alignas(16) char altStack[kAltStackSize];

bool IsFault(int sig) {
  for (int f : kFaultSignals)
    if (f == sig) return true;
  return false;
}

// Sent by a process (kill, sigqueue, raise), not raised by the kernel for an instruction.
bool Sent(const siginfo_t* info) {
  return info->si_code <= 0;
}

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
    EndTerminal();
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
// disposition from before act (the default where that was to ignore it).
void OnFatal(int sig, siginfo_t* info, void*) {
  struct sigaction& before = previousFatal[sig];
  bool ignored = !(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN;
  // Faults and SIGABRT are caught even where the parent ignores them; sent by another
  // process, they are ignored as the parent asked.
  if (ignored && Sent(info) && info->si_pid != getpid()) return;
  EndTerminal();
  if (ignored) {
    before = {};
    before.sa_handler = SIG_DFL;
  }
  sigaction(sig, &before, nullptr);
  // The faulting instruction runs again and faults again, now under that disposition: the
  // core dump shows where it happened.
  if (IsFault(sig) && !Sent(info)) return;
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(sig);
}

void HandleFatal(int sig) {
  struct sigaction action {};
  action.sa_sigaction = OnFatal;
  // Nothing else may write to the terminal while it is given back.
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(sig, &action, &previousFatal[sig]);
}

// Where the stack has overflowed, a handler needs another one; a stack set up already (by a
// sanitizer) is kept.
void SetUpAltStack() {
  stack_t now{};
  if (sigaltstack(nullptr, &now) == 0 && !(now.ss_flags & SS_DISABLE)) return;
  stack_t ours{};
  ours.ss_sp = altStack;
  ours.ss_size = sizeof altStack;
  sigaltstack(&ours, nullptr);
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

// The signals whose handlers write to the terminal, but for the faults.
sigset_t HeldSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGWINCH})
    sigaddset(&set, sig);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  // Raised by the kernel for an instruction (a breakpoint, a refused system call) while
  // blocked, these would end the process without a restore.
  sigdelset(&set, SIGTRAP);
  sigdelset(&set, SIGSYS);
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
  // Once only: a second time would take its own handlers for the ones from before.
  static bool installed = false;
  if (installed) return true;
  installed = true;
  // As without a screen: a signal the parent left ignored stays ignored.
  HandleSignal(SIGWINCH, OnResize);
  HandleSignal(SIGTERM, OnTerminate);
  HandleSignal(SIGHUP, OnTerminate);
  HandleSignal(SIGQUIT, OnTerminate);
  HandleSignal(SIGINT, OnInterrupt);
  HandleSignal(SIGTSTP, OnStop);
  HandleSignal(SIGCONT, OnContinue);
  SetUpAltStack();
  for (int sig : kFaultSignals) HandleFatal(sig);
  HandleFatal(SIGABRT);
  auto whereTheDefaultActs = [](int sig) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL) HandleFatal(sig);
  };
  for (int sig : kEndingSignals)
    if (sig != SIGABRT) whereTheDefaultActs(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) whereTheDefaultActs(sig);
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

sigset_t HoldSignals() {
  sigset_t set = HeldSet(), before;
  sigprocmask(SIG_BLOCK, &set, &before);
  return before;
}

void ReleaseSignals(const sigset_t& before) {
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool TerminateRequested() {
  return terminate.load();
}

bool WaitWritable(int fd, const sigset_t& beforeHold) {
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
