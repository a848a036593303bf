// The measuring end of bench/copy: runs a command on a pseudo-terminal of its own and passes
// everything between it and the real terminal unchanged, while it
//  - times the copy phase from the file system: from the first file created in the target
//    directory T3 to the close of BESTELL.DOC written there (inotify);
//  - counts the bytes the command sends to its terminal during that phase;
//  - takes the command's peak resident memory when it ends (wait4).
//
//   copy_watch DRIVE_DIR RESULT_FILE COMMAND [ARGS...]
// RESULT_FILE gets "copy_ms terminal_bytes peak_kib exit_status user_ms system_ms".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DRIVE_DIR RESULT_FILE COMMAND [ARGS...]\n", argv[0]);
    return 2;
  }
  const std::string driveDir = argv[1], resultFile = argv[2];

  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("posix_openpt");
    return 1;
  }
  winsize ws{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0) ws = winsize{25, 80, 0, 0};
  ioctl(master, TIOCSWINSZ, &ws);
  const char* slaveName = ptsname(master);

  int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  int driveWatch = inotify_add_watch(inotifyFd, driveDir.c_str(), IN_CREATE);
  if (driveWatch < 0) {
    std::perror(driveDir.c_str());
    return 1;
  }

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
    execvp(argv[3], argv + 3);
    _exit(127);
  }

  // COPY_WATCH_DUMP=FILE keeps what the command sent, for a look at the bytes.
  std::FILE* dump =
      std::getenv("COPY_WATCH_DUMP") ? std::fopen(std::getenv("COPY_WATCH_DUMP"), "wb") : nullptr;
  int t3Watch = -1;
  bool started = false, ended = false;
  Clock::time_point copyStart{}, copyEnd{};
  unsigned long long copyBytes = 0;

  for (;;) {
    pollfd fds[3] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}, {inotifyFd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[2].revents & POLLIN) {
      alignas(inotify_event) char buf[4096];
      ssize_t n;
      while ((n = read(inotifyFd, buf, sizeof buf)) > 0) {
        Clock::time_point now = Clock::now();
        for (char* p = buf; p < buf + n;) {
          auto* e = reinterpret_cast<inotify_event*>(p);
          std::string name = e->len ? e->name : "";
          if (e->wd == driveWatch && name == "T3" && t3Watch < 0) {
            std::string t3 = driveDir + "/T3";
            t3Watch = inotify_add_watch(inotifyFd, t3.c_str(), IN_CREATE | IN_CLOSE_WRITE);
            // A file made before the watch was in place started the copy just now.
            if (access((t3 + "/FILE1.EXE").c_str(), F_OK) == 0 && !started) {
              started = true;
              copyStart = now;
            }
          } else if (e->wd == t3Watch && (e->mask & IN_CREATE) && !started) {
            started = true;
            copyStart = now;
          } else if (e->wd == t3Watch && (e->mask & IN_CLOSE_WRITE) && name == "BESTELL.DOC") {
            ended = true;
            copyEnd = now;
          }
          p += sizeof(inotify_event) + e->len;
        }
      }
    }
    if (fds[1].revents & POLLIN) {
      char buf[4096];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) WriteAll(master, buf, static_cast<std::size_t>(n));
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;  // the command has ended (EIO once the slave is closed)
      if (started && !ended) copyBytes += static_cast<unsigned long long>(n);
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
