// The backend without a screen and its signals, each run in a child process of its own: the
// backend's handlers and its end are the process's.
#include "devices/no_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "devices/keyboard.h"
#include "devices/process.h"
#include "devices/signal_handler.h"
#include "devices/whole_write.h"
#include "tests/harness/faults.h"

namespace {

// The backend writes its lines to standard output: not into the test's.
auto nothing = [] {
  int null = open("/dev/null", O_WRONLY);
  return null >= 0 && dup2(null, STDOUT_FILENO) >= 0;
};

// Asked to end twice before the first request was acted on: the run is stuck, and the second
// ends it at once with 255.
TEST(NoScreenTest, ASecondTerminationRequestEndsAtOnce) {
  int status = harness::InChild(nothing, [] {
    devices::UseBackend(devices::StartNoScreen());
    raise(SIGTERM);
    raise(SIGTERM);
    return 7;
  });
  EXPECT_EQ(status, 255);
}

// The first one is acted on at the next poll: the installation ends with 255.
TEST(NoScreenTest, ATerminationRequestEndsTheRunAtTheNextPoll) {
  int status = harness::InChild(nothing, [] {
    devices::UseBackend(devices::StartNoScreen());
    raise(SIGTERM);
    devices::KeyPressed();
    return 7;
  });
  EXPECT_EQ(status, 255);
}

// nohup's SIGHUP, a background job's SIGINT: what the parent left ignored stays ignored.
TEST(NoScreenTest, SignalsTheParentIgnoredStayIgnored) {
  int status = harness::InChild(nothing, [] {
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    devices::UseBackend(devices::StartNoScreen());
    raise(SIGHUP);
    raise(SIGINT);
    devices::KeyPressed();
    struct sigaction hup {
    }, interrupt{}, term{};
    sigaction(SIGHUP, nullptr, &hup);
    sigaction(SIGINT, nullptr, &interrupt);
    sigaction(SIGTERM, nullptr, &term);
    if (hup.sa_handler != SIG_IGN || interrupt.sa_handler != SIG_IGN) return 1;
    return term.sa_handler != SIG_IGN && term.sa_handler != SIG_DFL ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

// Without a screen, SIGINT plays Ctrl-Break: at the next key poll the process ends with 255.
TEST(NoScreenTest, AnInterruptIsCtrlBreak) {
  int status = harness::InChild(nothing, [] {
    devices::UseBackend(devices::StartNoScreen());
    raise(SIGINT);
    devices::KeyPressed();
    return 7;
  });
  EXPECT_EQ(status, 255);
}

TEST(SignalHandlerTest, AHandlerIsSetUnlessTheSignalIsIgnored) {
  int status = harness::InChild(nothing, [] {
    signal(SIGUSR1, SIG_IGN);
    signal(SIGUSR2, SIG_DFL);
    auto handler = [](int) {};
    if (devices::HandleSignal(SIGUSR1, handler)) return 1;
    if (!devices::HandleSignal(SIGUSR2, handler)) return 2;
    struct sigaction one {
    }, two{};
    sigaction(SIGUSR1, nullptr, &one);
    sigaction(SIGUSR2, nullptr, &two);
    return one.sa_handler == SIG_IGN && two.sa_handler == handler ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
}

// A reader that went away: a failed write where the rule says so (no SIGPIPE left pending or
// delivered); without it, the process ends by SIGPIPE as any program does.
TEST(WholeWriteTest, ABrokenPipeFailsTheWriteOnlyWhereTheRuleSaysSo) {
  int status = harness::InChild(nothing, [] {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    close(fds[0]);
    std::size_t written = 9;
    if (devices::WriteWhole(fds[1], "line\n", devices::WriteRule{.brokenPipeFails = true},
                            &written))
      return 2;
    if (errno != EPIPE || written != 0) return 3;
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE)) return 4;
    devices::WriteWhole(fds[1], "line\n", devices::WriteRule{});
    return 5;
  });
  EXPECT_EQ(status, -1) << "ended by SIGPIPE at the second write";
}

// A signal during a write that waits (a full pipe): the write stops there where the rule says.
TEST(WholeWriteTest, AnInterruptedWriteStopsWhereTheRuleSaysSo) {
  int status = harness::InChild(nothing, [] {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    static char block[4096];
    while (write(fds[1], block, sizeof block) > 0) {
    }
    fcntl(fds[1], F_SETFL, 0);
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);  // no SA_RESTART: the write returns EINTR
    itimerval soon{};
    soon.it_value.tv_usec = 50000;
    setitimer(ITIMER_REAL, &soon, nullptr);
    std::size_t written = 9;
    bool ok = devices::WriteWhole(fds[1], "line\n", devices::WriteRule{.againAfterSignal = false},
                                  &written);
    return !ok && errno == EINTR && written == 0 ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
