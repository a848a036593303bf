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
#include "devices/whole_write.h"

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
// closed reader is this channel's failure, never the end of the process.
bool WriteWhole(int fd, std::string_view line) {
  return devices::WriteWhole(fd, line,
                             WriteRule{.againAfterSignal = true, .brokenPipeFails = true});
}

void Send(Channel& c, std::string_view line) {
  if (c.fd < 0 || c.failed) return;
  if (WriteWhole(c.fd, line)) return;
  c.failed = true;
  // A write that returns 0 sets no errno, so EIO stands in when there is none.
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

namespace {
// The prefix into 'out' (at least 96 bytes); its length.
std::size_t FormatPrefix(char* out, std::size_t size, long long secondsSinceEpoch, int milliseconds,
                         int pid) {
  std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[40];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  int n = std::snprintf(out, size, "%s.%03d%c%02ld:%02ld pid=%d ", stamp, milliseconds, sign,
                        offset / 60, offset % 60, pid);
  return n < 0 ? 0 : static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}
}  // namespace

std::string EventPrefix(long long secondsSinceEpoch, int milliseconds, int pid) {
  char line[96];
  return std::string(line, FormatPrefix(line, sizeof line, secondsSinceEpoch, milliseconds, pid));
}

void LogEvent(std::string_view text) {
  if (!EventsRecorded()) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Put together on the stack: the line that reports running out of memory needs no memory.
  char fixed[4096];
  std::size_t prefix =
      FormatPrefix(fixed, 96, now.tv_sec, static_cast<int>(now.tv_nsec / 1000000), getpid());
  if (prefix + text.size() + 1 <= sizeof fixed) {
    std::memcpy(fixed + prefix, text.data(), text.size());
    fixed[prefix + text.size()] = '\n';
    std::string_view line(fixed, prefix + text.size() + 1);
    Send(logFile, line);
    Send(output, line);
    return;
  }
  std::string line(fixed, prefix);
  line += text;
  line += '\n';
  Send(logFile, line);
  Send(output, line);
}

namespace {

// One rule for every value shown: valid UTF-8 as it is; '\\' (and '"' in quotes) escaped
// with a backslash; control characters and bytes that are no UTF-8 as \xNN. At most
// kShownCharacters characters, then "...". Into a string or a FixedLine: no allocation of its
// own.
constexpr std::size_t kShownCharacters = 200;

void Append(std::string& out, std::string_view bytes) {
  out.append(bytes);
}
void Append(FixedLine& out, std::string_view bytes) {
  out.Add(bytes);
}

template <typename Sink>
void Escape(Sink& out, std::string_view bytes, bool quotes) {
  std::size_t pos = 0, shown = 0;
  while (pos < bytes.size()) {
    if (shown++ == kShownCharacters) {
      Append(out, "...");
      return;
    }
    std::size_t start = pos;
    char32_t cp = DecodeUtf8(bytes, pos);
    bool replacement = cp == 0xFFFD && bytes.substr(start, pos - start) != "\xEF\xBF\xBD";
    if (replacement || cp < 0x20 || cp == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(bytes[start]));
      Append(out, hex);
      pos = start + 1;
      continue;
    }
    if (cp == '\\' || (quotes && cp == '"')) Append(out, "\\");
    Append(out, bytes.substr(start, pos - start));
  }
}

}  // namespace

std::string HostText(std::string_view bytes) {
  std::string out;
  Escape(out, bytes, false);
  return out;
}

void FixedLine::Add(std::string_view utf8) {
  std::size_t n = utf8.size() < sizeof bytes - size ? utf8.size() : sizeof bytes - size;
  std::memcpy(bytes + size, utf8.data(), n);
  size += n;
}

void FixedLine::AddQuoted(std::string_view utf8) {
  Add("\"");
  Escape(*this, utf8, true);
  Add("\"");
}

void FixedLine::AddQuotedCp437(std::string_view cp437) {
  // Code page 437 has no control characters on the screen: each byte is a glyph.
  char utf8[sizeof FixedLine::bytes];
  std::size_t n = 0;
  for (char c : cp437) {
    if (n + 3 > sizeof utf8) break;
    char32_t cp = kCp437ToUnicode[static_cast<unsigned char>(c)];
    if (cp < 0x80) {
      utf8[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
      utf8[n++] = static_cast<char>(0xC0 | (cp >> 6));
      utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      utf8[n++] = static_cast<char>(0xE0 | (cp >> 12));
      utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  AddQuoted(std::string_view(utf8, n));
}

// Appended piece by piece: g++ 12's optimiser warns about "..." + std::string (-Wrestrict).
std::string Quoted(std::string_view bytes) {
  std::string out(1, '"');
  Escape(out, bytes, true);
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
  // In place: this also ends a run out of memory.
  const char* words = outcomes[status];
  char line[160];
  std::snprintf(line, sizeof line, "result status=%u%s%s%s%s", static_cast<unsigned>(status),
                words ? " " : "", words ? words : "", reason ? " reason=" : "",
                reason ? reason : "");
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
    // In place: this is also the way out when memory has run out.
    FixedLine note;
    if (!programName.empty()) {
      note.Add(programName);
      note.Add(": ");
    }
    note.Add("writing to ");
    note.Add(c->name);
    note.Add(" failed: ");
    note.Add(std::strerror(c->error));
    note.Add("\n");
    WriteWhole(STDERR_FILENO, note.view());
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
