// Whether a stop could ever end: decided from the process groups, in children placed as a
// shell with job control places a job and as a terminal starts a program directly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
