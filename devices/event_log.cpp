#include "devices/event_log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "devices/host_paths.h"

namespace devices {

namespace {

struct Channel {
  int fd = -1;
  std::string name;  // for the note on standard error
  bool failed = false;
  int error = 0;
};

Channel logFile, output;
// What an ending with each status means, and why the run stops now: the program's words.
std::array<const char*, 256> outcomes{};
const char* reason = nullptr;
std::string notes;
std::string programName;

// One write for the whole line, so that lines of runs sharing a file never interleave. A
// closed reader is this channel's failure, never the end of the process: SIGPIPE is held
// for the write and a signal it raised is taken back.
bool WriteWhole(int fd, std::string_view line) {
  sigset_t pipeOnly, before, pending;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipeOnly, &before);
  sigpending(&pending);
  bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  bool ok = true;
  while (!line.empty()) {
    ssize_t n = write(fd, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    line.remove_prefix(static_cast<std::size_t>(n));
  }
  int saved = errno;
  if (!ok && !wasPending) {
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      timespec none{0, 0};
      sigtimedwait(&pipeOnly, nullptr, &none);
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = saved;
  return ok;
}

void Send(Channel& c, std::string_view line) {
  if (c.fd < 0 || c.failed) return;
  if (WriteWhole(c.fd, line)) return;
  c.failed = true;
  c.error = errno == 0 ? EIO : errno;
}

}  // namespace

bool OpenEventLog(const std::string& path, std::string& error) {
  // Not blocking on a FIFO nobody reads; once open, writes wait as for a file.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = open(path.c_str(), kFlags | O_NOFOLLOW, 0644);
  // A link another user put into /tmp would make the log append to any file: not followed,
  // whatever fs.protected_symlinks says. Any other link is followed as before.
  std::string dir;
  struct stat link;
  // ELOOP for a link at the end; some hosts say EACCES when O_CREAT meets one.
  if (fd < 0 && (errno == ELOOP || errno == EACCES) && lstat(path.c_str(), &link) == 0 &&
      S_ISLNK(link.st_mode)) {
    if (PlantedLink(path, dir)) {
      error = "cannot open the log " + Quoted(path) +
              ": it is a symbolic link of another user in the sticky, world-writable directory " +
              Quoted(dir) + ", and such a link is not followed";
      return false;
    }
    fd = open(path.c_str(), kFlags, 0644);
  }
  if (fd < 0) {
    error = "cannot open the log " + Quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  logFile = Channel{fd, "the log " + Quoted(path)};
  return true;
}

std::string EventLogIdentity() {
  struct stat st;
  if (logFile.fd < 0 || fstat(logFile.fd, &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

void SendEventsToOutput() {
  output = Channel{STDOUT_FILENO, "standard output"};
}

bool EventsRecorded() {
  return logFile.fd >= 0 || output.fd >= 0;
}

std::string EventPrefix(long long secondsSinceEpoch, int milliseconds, int pid) {
  std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[40];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char line[96];
  std::snprintf(line, sizeof line, "%s.%03d%c%02ld:%02ld pid=%d ", stamp, milliseconds, sign,
                offset / 60, offset % 60, pid);
  return line;
}

void LogEvent(std::string_view text) {
  if (!EventsRecorded()) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::string line = EventPrefix(now.tv_sec, static_cast<int>(now.tv_nsec / 1000000), getpid());
  line += text;
  line += '\n';
  Send(logFile, line);
  Send(output, line);
}

namespace {

// One rule for every value shown: valid UTF-8 as it is; '\\' (and '"' in quotes) escaped
// with a backslash; control characters and bytes that are no UTF-8 as \xNN. At most
// kShownCharacters characters, then "...".
constexpr std::size_t kShownCharacters = 200;

std::string Escaped(std::string_view bytes, bool quotes) {
  std::string out;
  std::size_t pos = 0, shown = 0;
  while (pos < bytes.size()) {
    if (shown++ == kShownCharacters) return out + "...";
    std::size_t start = pos;
    char32_t cp = DecodeUtf8(bytes, pos);
    bool replacement = cp == 0xFFFD && bytes.substr(start, pos - start) != "\xEF\xBF\xBD";
    if (replacement || cp < 0x20 || cp == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(bytes[start]));
      out += hex;
      pos = start + 1;
      continue;
    }
    if (cp == '\\' || (quotes && cp == '"')) out += '\\';
    out.append(bytes.substr(start, pos - start));
  }
  return out;
}

}  // namespace

std::string HostText(std::string_view bytes) {
  return Escaped(bytes, false);
}

// Appended piece by piece: g++ 12's optimiser warns about "..." + std::string (-Wrestrict).
std::string Quoted(std::string_view bytes) {
  std::string out(1, '"');
  out += Escaped(bytes, true);
  out += '"';
  return out;
}

void NoteOutcome(std::uint8_t status, const char* words) {
  outcomes[status] = words;
}

void NoteReason(const char* word) {
  reason = word;
}

void LogResult(std::uint8_t status) {
  std::string line = "result status=" + std::to_string(status);
  if (const char* words = outcomes[status]) line += std::string(" ") + words;
  if (reason) line += std::string(" reason=") + reason;
  LogEvent(line);
}

void NameEventProgram(std::string_view program) {
  programName = program;
}

void NoteAfterRestore(const std::string& note) {
  notes += note + "\n";
}

void WriteChannelNotes() {
  if (!notes.empty()) WriteWhole(STDERR_FILENO, notes);
  notes.clear();
  for (Channel* c : {&logFile, &output}) {
    if (!c->failed) continue;
    std::string note = (programName.empty() ? std::string() : programName + ": ") + "writing to " +
                       c->name + " failed: " + std::strerror(c->error) + "\n";
    WriteWhole(STDERR_FILENO, note);
    c->failed = false;
    c->fd = -1;
  }
}

void ResetEventLog() {
  if (logFile.fd >= 0) close(logFile.fd);
  logFile = Channel{};
  output = Channel{};
  outcomes = {};
  reason = nullptr;
  notes.clear();
  programName.clear();
}

}  // namespace devices
