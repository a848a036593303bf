#include "devices/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "devices/terminal/raw_mode.h"

namespace devices::terminal {

namespace {

int pipeFds[2] = {-1, -1};
std::atomic<bool> pending{false};
std::atomic<bool> resized{false}, continued{false}, terminate{false}, interrupt{false};
struct sigaction previousFatal[32];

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

// A fault: leave the terminal usable, then let the previous disposition act.
void OnFatal(int sig) {
  RestoreTerminal();
  sigaction(sig, &previousFatal[sig], nullptr);
  raise(sig);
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
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = OnFatal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(sig, &action, &previousFatal[sig]);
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
  static sigset_t before;
  if (hold) {
    sigset_t set = HeldSet();
    sigprocmask(SIG_BLOCK, &set, &before);
  } else {
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
}

}  // namespace devices::terminal
