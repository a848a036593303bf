#include "devices/terminal/raw_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "devices/whole_write.h"

namespace devices::terminal {

namespace {

constexpr std::size_t kMaxBytes = 1024;
// A terminal that takes no output for this long is not waited for on the way out.
constexpr int kStalledMs = 100;
constexpr int kStalledTries = 3;

// The last screen's text at most: 25 rows of 80 cells of up to three bytes, or of a character
// between line-drawing switches.
constexpr std::size_t kMaxLastWords = 16 * 1024;

template <std::size_t N>
struct Buffer {
  char data[N];
  std::size_t size = 0;
};
using Bytes = Buffer<kMaxBytes>;

int inputFd = -1, outputFd = -1;
bool ownOutput = false;
termios saved{};
termios raw{};
// The enter and leave bytes, twice, so that a signal handler always reads a complete set.
struct ModeBytes {
  Bytes enter, leave;
};
ModeBytes modeSets[2];
std::atomic<int> currentModes{0};
// Two tails, so that a signal handler always reads a complete one.
Bytes tails[2];
std::atomic<int> currentTail{0};
Buffer<kMaxLastWords> lastWords[2];
std::atomic<int> currentLastWords{0};
std::atomic<bool> rawActive{false};
std::atomic<bool> outputCut{false};

template <std::size_t N>
void Copy(Buffer<N>& to, std::string_view from) {
  to.size = from.size() < N ? from.size() : N;
  std::memcpy(to.data, from.data(), to.size);
}

// Waits a little for a stalled terminal, then gives up: used where nothing may hang.
void WriteAll(const char* data, std::size_t size) {
  std::string_view left(data, size);
  int tries = 0;
  for (;;) {
    std::size_t written = 0;
    // Only write() itself: this runs in signal handlers too.
    if (WriteWhole(outputFd, left, WriteRule{}, &written)) return;
    left.remove_prefix(written);
    if (written > 0) tries = 0;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || tries++ >= kStalledTries) return;
    pollfd p{outputFd, POLLOUT, 0};
    poll(&p, 1, kStalledMs);
  }
}

// A description of its own for the output, so that it can be non-blocking without touching
// the flags of the descriptors shared with the shell.
int OpenOutput(int fd) {
  const char* name = ttyname(fd);
  int own = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  ownOutput = own >= 0;
  return own >= 0 ? own : fd;
}

// A control character of the modes, or -1 where it is switched off.
int CharacterOrNone(cc_t c) {
  return c == _POSIX_VDISABLE ? -1 : static_cast<int>(c);
}

bool Restore() {
  if (!rawActive.exchange(false)) return false;
  const Bytes& tail = tails[currentTail.load()];
  const Bytes& leaveBytes = modeSets[currentModes.load()].leave;
  // One string, so that nothing else gets between its parts; CAN first ends an escape
  // sequence that a cut-off write left open.
  char all[2 * kMaxBytes + 1];
  std::size_t size = 0;
  if (outputCut.exchange(false)) all[size++] = '\x18';
  std::memcpy(all + size, leaveBytes.data, leaveBytes.size);
  size += leaveBytes.size;
  std::memcpy(all + size, tail.data, tail.size);
  size += tail.size;
  WriteAll(all, size);
  while (tcsetattr(inputFd, TCSANOW, &saved) != 0 && errno == EINTR) {
  }
  // Mouse reports still on their way would land in the shell.
  tcflush(inputFd, TCIFLUSH);
  return true;
}

}  // namespace

bool SaveModes(int in, int out, std::string_view enter, std::string_view leave) {
  if (!isatty(in) || !isatty(out)) return false;
  if (tcgetattr(in, &saved) != 0) return false;
  if (ownOutput) close(outputFd);
  inputFd = in;
  outputFd = OpenOutput(out);
  raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  Copy(modeSets[0].enter, enter);
  Copy(modeSets[0].leave, leave);
  currentModes.store(0);
  tails[0].size = tails[1].size = 0;
  lastWords[0].size = lastWords[1].size = 0;
  outputCut.store(false);
  return true;
}

int OutputFd() {
  return outputFd;
}

ControlCharacters SavedControlCharacters() {
  return ControlCharacters{CharacterOrNone(saved.c_cc[VINTR]), CharacterOrNone(saved.c_cc[VSUSP])};
}

void EnterRawMode() {
  if (inputFd < 0) return;
  while (tcsetattr(inputFd, TCSANOW, &raw) != 0 && errno == EINTR) {
  }
  rawActive.store(true);
  const Bytes& enterBytes = modeSets[currentModes.load()].enter;
  WriteAll(enterBytes.data, enterBytes.size);
}

void AddModes(std::string_view enter, std::string_view leave) {
  int now = currentModes.load();
  ModeBytes& next = modeSets[1 - now];
  const ModeBytes& current = modeSets[now];
  std::string e(current.enter.data, current.enter.size);
  std::string l(current.leave.data, current.leave.size);
  Copy(next.enter, e.append(enter));
  Copy(next.leave, l.insert(0, leave));
  currentModes.store(1 - now);
  WriteAll(enter.data(), enter.size());
}

void SetLeaveTail(std::string_view tail) {
  int next = 1 - currentTail.load();
  Copy(tails[next], tail);
  currentTail.store(next);
}

void NoteOutputCut(bool cut) {
  outputCut.store(cut);
}

void RestoreTerminal() {
  Restore();
}

void SetLastWords(std::string_view bytes) {
  int next = 1 - currentLastWords.load();
  Copy(lastWords[next], bytes);
  currentLastWords.store(next);
}

void EndTerminal() {
  if (!Restore()) return;
  const auto& words = lastWords[currentLastWords.load()];
  WriteAll(words.data, words.size);
}

bool RawModeActive() {
  return rawActive.load();
}

}  // namespace devices::terminal
