// A pseudo-terminal for the tests of the terminal layer, its slave in line mode with echo and
// signals, as a shell leaves a terminal: the tests see what the program makes of it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>

namespace harness {

// Opens the pair; with 'asWritten' the slave's output is not post-processed, so the master
// reads the bytes exactly as they were written.
inline void OpenLineModePty(int& master, int& slave, bool asWritten) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  t.c_lflag |= ICANON | ECHO | ISIG;
  if (asWritten) t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
}

}  // namespace harness
