// Whether a stop could ever end: decided from the process groups, in children placed as a
// shell with job control places a job and as a terminal starts a program directly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "devices/terminal/signals.h"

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
    HoldSignals(true);
    bool writable = WaitWritable(fd);
    HoldSignals(false);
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
    HoldSignals(true);
    alarm(1);
    signal(SIGALRM, [](int) { raise(SIGTERM); });
    bool writable = WaitWritable(fd);
    HoldSignals(false);
    _exit(writable ? 3 : 0);
  }
  EXPECT_EQ(StatusWithin(child, std::chrono::seconds(4)), 0);
}

}  // namespace
