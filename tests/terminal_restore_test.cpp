// Raw mode and the way back on a pseudo-terminal: the modes, the bytes written, and that a
// second restore does nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "devices/terminal/raw_mode.h"
#include "devices/terminal/renderer.h"
#include "devices/terminal/terminal_caps.h"
#include "tests/harness/pty.h"

namespace {

using namespace devices::terminal;

// Everything the master side can read right now.
std::string Drain(int fd) {
  std::string s;
  char buf[1024];
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) break;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
  }
  return s;
}

struct Pty : testing::Test {
  int master = -1, slave = -1;
  void SetUp() override { harness::OpenLineModePty(master, slave, true); }
  void TearDown() override {
    RestoreTerminal();
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  termios Modes() {
    termios t{};
    EXPECT_EQ(tcgetattr(slave, &t), 0);
    return t;
  }
};

TEST_F(Pty, RawModeAndBackAgain) {
  ASSERT_TRUE(SaveModes(slave, slave, "<enter>", std::string(kMouseReportingOff)));
  EnterRawMode();
  EXPECT_TRUE(RawModeActive());
  termios raw = Modes();
  EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_EQ(Drain(master), "<enter>");

  // The tail as the renderer makes it after the closing text: cursor on row 6, column 1.
  Renderer r;
  SetUpRenderer(r, AnsiCaps(16), 80, 25);
  std::string tail = LeaveBytes(r, 1, 6);
  SetLeaveTail(tail);
  // Input still unread at the end (a late mouse report) must not reach the shell.
  ASSERT_EQ(write(master, "\x1b[<0;1;1M\n", 10), 10);
  usleep(20000);
  RestoreTerminal();
  EXPECT_FALSE(RawModeActive());
  EXPECT_EQ(Drain(master), std::string(kMouseReportingOff) + "\x1b[m\x1b[6;1H\x1b[?25h");
  termios back = Modes();
  EXPECT_TRUE(back.c_lflag & ICANON);
  EXPECT_TRUE(back.c_lflag & ECHO);
  EXPECT_TRUE(back.c_lflag & ISIG);
  pollfd p{slave, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 50), 0) << "unread input is dropped";

  RestoreTerminal();  // idempotent: nothing more is written
  EXPECT_EQ(Drain(master), "");
}

TEST_F(Pty, RawModeCanBeEnteredAgainAfterARestore) {
  ASSERT_TRUE(SaveModes(slave, slave, "E", "L"));
  EnterRawMode();
  RestoreTerminal();
  EnterRawMode();  // as after a stop and continue
  EXPECT_FALSE(Modes().c_lflag & ICANON);
  RestoreTerminal();
  EXPECT_TRUE(Modes().c_lflag & ICANON);
  EXPECT_EQ(Drain(master), "ELEL");
}

// The last words come after the restore at the end, once, and never at a stop.
TEST_F(Pty, TheLastWordsComeOnlyAtTheEnd) {
  ASSERT_TRUE(SaveModes(slave, slave, "E", "L"));
  SetLastWords("first");
  SetLastWords("words");
  EnterRawMode();
  RestoreTerminal();  // a stop
  EXPECT_EQ(Drain(master), "EL");
  EnterRawMode();
  EndTerminal();
  EXPECT_TRUE(Modes().c_lflag & ICANON);
  EndTerminal();
  RestoreTerminal();
  EXPECT_EQ(Drain(master), "ELwords");
}

TEST_F(Pty, OutputGoesThroughADescriptionOfItsOwn) {
  int before = fcntl(slave, F_GETFL);
  ASSERT_TRUE(SaveModes(slave, slave, "E", "L"));
  EXPECT_NE(OutputFd(), slave);
  EXPECT_TRUE(fcntl(OutputFd(), F_GETFL) & O_NONBLOCK);
  EXPECT_EQ(fcntl(slave, F_GETFL), before) << "the shell's descriptor keeps its flags";
  EnterRawMode();
  EXPECT_EQ(Drain(master), "E");
  // A write cut off inside its bytes: the way back first cancels the open sequence.
  NoteOutputCut(true);
  RestoreTerminal();
  EXPECT_EQ(Drain(master), "\x18L");
  EXPECT_EQ(fcntl(slave, F_GETFL), before);
}

TEST_F(Pty, TheSavedInterruptAndSuspendCharacters) {
  termios t = Modes();
  t.c_cc[VINTR] = 0x07;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
  ASSERT_TRUE(SaveModes(slave, slave, "", ""));
  ControlCharacters c = SavedControlCharacters();
  EXPECT_EQ(c.interrupt, 0x07);
  EXPECT_EQ(c.suspend, -1);
}

TEST(RawModeSetUp, RefusesWhatIsNoTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(SaveModes(fds[0], fds[1], "", ""));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
