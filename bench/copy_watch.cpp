// The measuring end of bench/copy: runs a command on a pseudo-terminal of its own and passes
// everything between it and the real terminal unchanged, while it
//  - times the copy phase as the user sees it: from the moment the confirmation key is
//    passed to the command until the command has sent the completion screen's text;
//  - counts the bytes the command sends to its terminal in that time;
//  - takes the command's peak resident memory when it ends (wait4).
//
//   copy_watch RESULT_FILE START_KEY END_TEXT COMMAND [ARGS...]
// START_KEY is the byte string of the confirmation key, END_TEXT a piece of the completion
// screen as the terminal receives it (UTF-8). RESULT_FILE gets
// "copy_ms terminal_bytes peak_kib exit_status user_ms system_ms" (copy_ms -1 when either
// mark was never seen). COPY_WATCH_ANSWER=BYTES is typed to the command once the end text
// has come, and again every 200 ms while the command runs on (a key typed before the screen
// waits for one is dropped), so that a run ends by itself.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

bool WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s RESULT_FILE START_KEY END_TEXT COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  const std::string resultFile = argv[1], startKey = argv[2], endText = argv[3];

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("posix_openpt");
    return 1;
  }
  winsize ws{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{25, 80, 0, 0};
  ioctl(master, TIOCSWINSZ, &ws);
  const char* slaveName = ptsname(master);

  termios saved{};
  bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    cfmakeraw(&t);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }

  pid_t child = fork();
  if (child == 0) {
    setsid();
    int slave = open(slaveName, O_RDWR);
    if (slave < 0) _exit(127);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    close(master);
    execvp(argv[4], argv + 4);
    _exit(127);
  }

  // COPY_WATCH_DUMP=FILE keeps what the command sent, for a look at the bytes.
  std::FILE* dump =
      std::getenv("COPY_WATCH_DUMP") ? std::fopen(std::getenv("COPY_WATCH_DUMP"), "wb") : nullptr;
  bool started = false, ended = false;
  Clock::time_point copyStart{}, copyEnd{};
  unsigned long long copyBytes = 0;
  // The end text may arrive split over reads: the tail of what came before is kept.
  std::string seen;
  const char* answer = std::getenv("COPY_WATCH_ANSWER");

  for (;;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int ready = poll(fds, 2, ended && answer ? 200 : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      WriteAll(master, answer, std::strlen(answer));
      continue;
    }
    if (fds[1].revents & POLLIN) {
      char buf[4096];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) {
        std::string_view in(buf, static_cast<std::size_t>(n));
        if (!started && in.find(startKey) != std::string_view::npos) {
          started = true;
          copyStart = Clock::now();
        }
        WriteAll(master, buf, static_cast<std::size_t>(n));
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // the command has ended (EIO once the slave is closed)
      if (started && !ended) {
        copyBytes += static_cast<unsigned long long>(n);
        seen.append(buf, static_cast<std::size_t>(n));
        if (seen.find(endText) != std::string::npos) {
          ended = true;
          copyEnd = Clock::now();
          if (answer) WriteAll(master, answer, std::strlen(answer));
        } else if (seen.size() > endText.size()) {
          seen.erase(0, seen.size() - endText.size());
        }
      }
      WriteAll(STDOUT_FILENO, buf, static_cast<std::size_t>(n));
      if (dump) std::fwrite(buf, 1, static_cast<std::size_t>(n), dump);
    }
  }

  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  double copyMs = started && ended
                      ? std::chrono::duration<double, std::milli>(copyEnd - copyStart).count()
                      : -1;
  if (std::FILE* f = std::fopen(resultFile.c_str(), "w")) {
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    std::fprintf(f, "%.3f %llu %ld %d %.1f %.1f\n", copyMs, copyBytes, usage.ru_maxrss,
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1, ms(usage.ru_utime),
                 ms(usage.ru_stime));
    std::fclose(f);
  }
  return 0;
}
