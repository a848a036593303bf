#include "devices/terminal/raw_mode.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace devices::terminal {

namespace {

constexpr std::size_t kMaxBytes = 512;

struct Bytes {
  char data[kMaxBytes];
  std::size_t size = 0;
};

int inputFd = -1, outputFd = -1;
termios saved{};
termios raw{};
Bytes enterBytes, leaveBytes;
// Two tails, so that a signal handler always reads a complete one.
Bytes tails[2];
std::atomic<int> currentTail{0};
std::atomic<bool> rawActive{false};

void Copy(Bytes& to, std::string_view from) {
  to.size = from.size() < kMaxBytes ? from.size() : kMaxBytes;
  std::memcpy(to.data, from.data(), to.size);
}

void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(outputFd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

bool SaveModes(int in, int out, std::string_view enter, std::string_view leave) {
  if (!isatty(in) || !isatty(out)) return false;
  if (tcgetattr(in, &saved) != 0) return false;
  inputFd = in;
  outputFd = out;
  raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  Copy(enterBytes, enter);
  Copy(leaveBytes, leave);
  tails[0].size = tails[1].size = 0;
  return true;
}

void EnterRawMode() {
  if (inputFd < 0) return;
  while (tcsetattr(inputFd, TCSANOW, &raw) != 0 && errno == EINTR) {
  }
  rawActive.store(true);
  WriteAll(enterBytes.data, enterBytes.size);
}

void SetLeaveTail(std::string_view tail) {
  int next = 1 - currentTail.load();
  Copy(tails[next], tail);
  currentTail.store(next);
}

void RestoreTerminal() {
  if (!rawActive.exchange(false)) return;
  const Bytes& tail = tails[currentTail.load()];
  // One string, so that nothing else gets between its parts.
  char all[2 * kMaxBytes];
  std::memcpy(all, leaveBytes.data, leaveBytes.size);
  std::memcpy(all + leaveBytes.size, tail.data, tail.size);
  WriteAll(all, leaveBytes.size + tail.size);
  while (tcsetattr(inputFd, TCSANOW, &saved) != 0 && errno == EINTR) {
  }
  // Mouse reports still on their way would land in the shell.
  tcflush(inputFd, TCIFLUSH);
}

bool RawModeActive() {
  return rawActive.load();
}

}  // namespace devices::terminal
