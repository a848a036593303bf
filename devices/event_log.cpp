#include "devices/event_log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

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
const char* outcome = nullptr;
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
  c.error = errno == 0 ? EIO : errno;
}

}  // namespace

bool OpenEventLog(const std::string& path, std::string& error) {
  // Not blocking on a FIFO nobody reads; once open, writes wait as for a file.
  int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    error = "cannot open the log " + path + ": " + std::strerror(errno);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  logFile = Channel{fd, "the log " + path};
  return true;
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

std::string HostText(std::string_view bytes) {
  std::string out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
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
    out.append(bytes.substr(start, pos - start));
  }
  return out;
}

void FixedLine::Add(std::string_view utf8) {
  std::size_t n = utf8.size() < sizeof bytes - size ? utf8.size() : sizeof bytes - size;
  std::memcpy(bytes + size, utf8.data(), n);
  size += n;
}

void FixedLine::AddQuoted(std::string_view utf8) {
  Add("\"");
  for (char c : utf8) {
    if (c == '"') Add("\\");
    Add(std::string_view(&c, 1));
  }
  Add("\"");
}

void FixedLine::AddQuotedCp437(std::string_view cp437) {
  Add("\"");
  for (char c : cp437) {
    char32_t cp = kCp437ToUnicode[static_cast<unsigned char>(c)];
    char utf8[4];
    std::size_t n = 0;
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
    if (cp == '"') Add("\\");
    Add(std::string_view(utf8, n));
  }
  Add("\"");
}

std::string Quoted(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

void NoteOutcome(const char* meaning) {
  outcome = meaning;
}

void LogResult(std::uint8_t status) {
  // Whatever the status, an outcome noted says what it meant (the out-of-memory stop).
  const char* meaning = outcome ? outcome : status == 1 ? "installed" : "not installed";
  char line[96];
  std::snprintf(line, sizeof line, "result status=%u %s", static_cast<unsigned>(status), meaning);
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
  outcome = nullptr;
  notes.clear();
  programName.clear();
}

}  // namespace devices
