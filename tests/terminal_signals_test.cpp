// Whether a stop could ever end: decided from the process groups, in children placed as a
// shell with job control places a job and as a terminal starts a program directly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "devices/terminal/raw_mode.h"
#include "devices/terminal/signals.h"
#include "tests/harness/pty.h"

namespace {

using namespace devices::terminal;

// Runs 'place' in a child, then reports JobControlCanContinue there (1 yes, 0 no).
int AnswerInChild(void (*place)()) {
  pid_t child = fork();
  if (child == 0) {
    place();
    _exit(JobControlCanContinue() ? 1 : 0);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JobControl, AGroupOfItsOwnUnderAParentInTheSessionCanBeContinued) {
  // As a job-control shell starts a job: a group of its own, the shell in the same session.
  EXPECT_EQ(AnswerInChild([] { setpgid(0, 0); }), 1);
}

TEST(JobControl, TheLeaderOfANewSessionCannot) {
  // As tmux, xterm -e or sshd start a program: a session of its own, the parent outside it.
  EXPECT_EQ(AnswerInChild([] { setsid(); }), 0);
}

TEST(JobControl, AMemberWhoseGroupHasSuchAParentCan) {
  // As under "sh -c program" started from a shell: the program's parent is in its group, but
  // the group's first member has the shell as its parent.
  EXPECT_EQ(AnswerInChild([] {
              setpgid(0, 0);
              pid_t grandchild = fork();
              if (grandchild == 0) _exit(JobControlCanContinue() ? 1 : 0);
              int status = 0;
              waitpid(grandchild, &status, 0);
              _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
            }),
            1);
}

// A terminal that takes no more output, as one whose reader has stopped: a full pipe.
int FullPipe() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  char block[4096] = {};
  while (write(fds[1], block, sizeof block) > 0) {
  }
  return fds[1];
}

// The child's exit status, or -1 when it had to be killed after the deadline.
int StatusWithin(pid_t child, std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The end after a termination request writes the last screen: a stalled terminal must not
// keep it waiting, even though the request's wake-up was taken long before.
TEST(StalledTerminal, AnEarlierTerminationRequestIsNotWaitedPast) {
  pid_t child = fork();
  if (child == 0) {
    int fd = FullPipe();
    if (fd < 0 || !InstallSignalHandlers()) _exit(2);
    raise(SIGTERM);
    TakeSignalNotes();  // the main flow has seen it and is on its way out
    sigset_t before = HoldSignals();
    bool writable = WaitWritable(fd, before);
    ReleaseSignals(before);
    _exit(writable ? 3 : 0);
  }
  EXPECT_EQ(StatusWithin(child, std::chrono::seconds(3)), 0);
}

// Without a request, a stalled terminal is waited for until a request comes.
TEST(StalledTerminal, ARequestDuringTheWaitEndsIt) {
  pid_t child = fork();
  if (child == 0) {
    int fd = FullPipe();
    if (fd < 0 || !InstallSignalHandlers()) _exit(2);
    sigset_t before = HoldSignals();
    alarm(1);
    signal(SIGALRM, [](int) { raise(SIGTERM); });
    bool writable = WaitWritable(fd, before);
    ReleaseSignals(before);
    _exit(writable ? 3 : 0);
  }
  EXPECT_EQ(StatusWithin(child, std::chrono::seconds(4)), 0);
}

// A child on a pseudo-terminal in raw mode with the handlers installed, as the program runs:
// the test sees what reached the terminal (the leave bytes, then the last words prepared for
// the end), its modes afterwards and how the child ended.
struct EndingChild : testing::Test {
  int master = -1, slave = -1;
  int ready[2] = {-1, -1};
  pid_t child = -1;

  void SetUp() override {
    harness::OpenLineModePty(master, slave, false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(pipe(ready), 0);
  }
  void TearDown() override {
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    for (int fd : {master, slave, ready[0], ready[1]})
      if (fd >= 0) close(fd);
  }

  // Starts the child: 'before' runs first (the dispositions a parent leaves), then raw mode
  // and the handlers, then 'run'; without 'run' it waits for signals.
  void Start(void (*before)(), void (*run)() = nullptr) {
    child = fork();
    if (child == 0) {
      if (before != nullptr) before();
      if (!SaveModes(slave, slave, "<enter>", "<leave>") || !InstallSignalHandlers()) _exit(2);
      // As prepared while a small window shows the notice.
      SetLastWords("<words>");
      EnterRawMode();
      [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
      if (run != nullptr) run();
      for (;;) pause();
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
  }

  // The signal that ended the child (0 when it exited), killing it after a deadline.
  int EndingSignal() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        child = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    child = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  std::string Output() {
    std::string s;
    char buf[1024];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
  }

  bool LineModeBack() {
    termios t{};
    return tcgetattr(slave, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  }
};

// Sent from outside, every catchable signal whose default ends a process: the terminal is
// given back, then the signal ends the child as it ends any process.
TEST_F(EndingChild, EveryEndingSignalRestoresTheTerminalAndEndsAsItself) {
  std::vector<int> signals = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,      SIGXCPU, SIGXFSZ,
                              SIGPIPE, SIGIO,   SIGPWR,  SIGSYS,    SIGTRAP,      SIGABRT, SIGSEGV,
                              SIGBUS,  SIGFPE,  SIGILL,  SIGRTMIN,  SIGRTMIN + 3, SIGRTMAX};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int sig : signals) {
    SCOPED_TRACE(strsignal(sig));
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    Start([] {
      // What the test process may have changed must not decide it.
      for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    });
    EXPECT_EQ(Output(), "<enter>");
    kill(child, sig);
    EXPECT_EQ(EndingSignal(), sig);
    EXPECT_EQ(Output(), "<leave><words>");
    EXPECT_TRUE(LineModeBack());
  }
}

// A parent's "ignore" holds, for the faults and SIGABRT too when another process sends them.
TEST_F(EndingChild, SignalsTheParentIgnoredStayIgnored) {
  Start([] {
    for (int sig : {SIGUSR2, SIGPIPE, SIGPWR, SIGABRT, SIGSEGV}) signal(sig, SIG_IGN);
    signal(SIGRTMIN, SIG_IGN);
  });
  for (int sig : {SIGUSR2, SIGPIPE, SIGPWR, SIGABRT, SIGSEGV, SIGRTMIN}) kill(child, sig);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "still running";
  EXPECT_EQ(Output(), "<enter>");
  kill(child, SIGUSR1);
  EXPECT_EQ(EndingSignal(), SIGUSR1);
  EXPECT_EQ(Output(), "<leave><words>");
}

// The program's own abort() ends it even where SIGABRT was left ignored, after the restore.
TEST_F(EndingChild, AbortEndsAfterTheRestoreWhereverSigabrtWasIgnored) {
  Start([] { signal(SIGABRT, SIG_IGN); }, [] { abort(); });
  EXPECT_EQ(EndingSignal(), SIGABRT);
  EXPECT_EQ(Output(), "<enter><leave><words>");
  EXPECT_TRUE(LineModeBack());
}

void DefaultFaults() {
  // A sanitizer's own handlers would report instead of the default action.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signal(sig, SIG_DFL);
}

// An address nothing is mapped at, read at run time so that the compiler cannot see it.
volatile std::uintptr_t badAddress = 16;

void WriteToBadAddress() {
  *reinterpret_cast<volatile int*>(badAddress) = 1;
}

volatile unsigned long depthLimit = ~0UL;

// Recurses until the stack runs out.
unsigned long Deep(unsigned long n) {
  volatile char pad[512];
  pad[0] = static_cast<char>(n);
  if (n == depthLimit) return 0;
  return Deep(n + 1) + static_cast<unsigned long>(pad[0]);
}

void OverflowTheStack() {
  [[maybe_unused]] unsigned long d = Deep(0);
}

void NoteUsr2(int) {
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, "", 0);
}

// A handler set before the terminal's (a profiler's) is left in place; a second installation
// changes nothing, so a fault still ends the process.
TEST_F(EndingChild, AnEarlierHandlerStaysAndASecondInstallationChangesNothing) {
  Start(
      [] {
        DefaultFaults();
        signal(SIGUSR2, NoteUsr2);
      },
      [] {
        if (!InstallSignalHandlers()) _exit(2);
        raise(SIGUSR2);
        WriteToBadAddress();
      });
  EXPECT_EQ(EndingSignal(), SIGSEGV);
  EXPECT_EQ(Output(), "<enter><leave><words>");
}

TEST_F(EndingChild, AFaultRaisedByTheKernelRestoresTheTerminal) {
  Start(DefaultFaults, WriteToBadAddress);
  EXPECT_EQ(EndingSignal(), SIGSEGV);
  EXPECT_EQ(Output(), "<enter><leave><words>");
  EXPECT_TRUE(LineModeBack());
}

// No stack is left for a handler on the ordinary one.
TEST_F(EndingChild, AStackOverflowStillRestoresTheTerminal) {
  Start(DefaultFaults, OverflowTheStack);
  EXPECT_EQ(EndingSignal(), SIGSEGV);
  EXPECT_EQ(Output(), "<enter><leave><words>");
  EXPECT_TRUE(LineModeBack());
}

// The fault that ends the process is the kernel's own, at the faulting address, not one
// raised again by the handler: a core dump shows where it happened. Watched under ptrace,
// which sees every signal as it is delivered.
TEST_F(EndingChild, AKernelFaultEndsAsTheFaultItself) {
  Start(DefaultFaults, [] {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(77);
    raise(SIGSTOP);
    WriteToBadAddress();
  });
  std::vector<siginfo_t> faults;
  int status = 0;
  for (;;) {
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFSTOPPED(status)) break;
    int sig = WSTOPSIG(status);
    siginfo_t info{};
    if (ptrace(PTRACE_GETSIGINFO, child, nullptr, &info) == 0 && sig == SIGSEGV)
      faults.push_back(info);
    ptrace(PTRACE_CONT, child, nullptr,
           reinterpret_cast<void*>(static_cast<long>(sig == SIGSTOP ? 0 : sig)));
  }
  child = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "ptrace is not allowed";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  ASSERT_EQ(faults.size(), 2u) << "the fault, and the same fault again after the restore";
  EXPECT_GT(faults.back().si_code, 0) << "raised by the kernel, not sent";
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(faults.back().si_addr), badAddress);
  EXPECT_EQ(Output(), "<enter><leave><words>");
}

bool Blocked(int sig) {
  sigset_t now;
  sigprocmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

// A hold inside a hold gives back what the inner one found: the signals stay held until the
// outer one ends. The faults are never held.
TEST(HoldSignals, NestedHoldsGiveBackTheMaskEachReplaced) {
  ASSERT_FALSE(Blocked(SIGUSR1));
  sigset_t outer = HoldSignals();
  EXPECT_TRUE(Blocked(SIGUSR1));
  EXPECT_TRUE(Blocked(SIGPIPE));
  EXPECT_TRUE(Blocked(SIGRTMAX));
  EXPECT_FALSE(Blocked(SIGSEGV));
  sigset_t inner = HoldSignals();
  ReleaseSignals(inner);
  EXPECT_TRUE(Blocked(SIGUSR1)) << "still inside the outer hold";
  ReleaseSignals(outer);
  EXPECT_FALSE(Blocked(SIGUSR1));
  EXPECT_FALSE(Blocked(SIGTERM));
}

}  // namespace
