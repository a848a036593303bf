// For the idle benchmark: what waiting costs without the backend's idle wait, a program that
// asks the terminal "input available?" in a loop, as a plain polling loop does. Ends on a key
// or after the given number of seconds (default 10).
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  termios saved{}, raw{};
  bool tty = tcgetattr(0, &saved) == 0;
  if (tty) {
    raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
  }
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      char c;
      if (read(0, &c, 1) == 1) break;
    }
  }
  if (tty) tcsetattr(0, TCSANOW, &saved);
  return 0;
}
