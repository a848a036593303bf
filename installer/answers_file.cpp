#include "installer/answers_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "devices/event_log.h"
#include "installer/key_value_lines.h"
#include "installer/product.h"

namespace installer {

namespace {

// What the line holds, shown as every value is (a NUL, a control character, a long line).
std::string Quote(std::string_view s) {
  return devices::Quoted(s);
}

enum Key { kDrive, kExisting, kMissing, kRequireChecksums, kKeys };
constexpr std::array<std::string_view, kKeys> kKeyNames = {"drive", "existing-directory",
                                                           "missing-source", "require-checksums"};

// Takes the value of one key; false with the reason.
bool TakeValue(Key key, std::string_view value, AnswersFile& answers, std::string& why) {
  std::string v = Lower(value);
  switch (key) {
    case kDrive:
      if (v.size() == 2 && v[1] == ':') v.resize(1);
      if (v.size() == 1 && v[0] >= 'c' && v[0] <= 'z') {
        answers.drive = static_cast<char>(v[0] - 'a' + 'A');
        return true;
      }
      why = "drive " + Quote(value) + " is no hard-disk drive: a letter from C to Z";
      return false;
    case kExisting:
      if (v == "install" || v == "cancel") {
        answers.installIntoExisting = v == "install";
        return true;
      }
      why = "existing-directory " + Quote(value) + " is neither install nor cancel";
      return false;
    case kMissing:
      if (v == "fail" || v == "wait") {
        answers.waitForMissingSource = v == "wait";
        return true;
      }
      why = "missing-source " + Quote(value) + " is neither fail nor wait";
      return false;
    case kRequireChecksums:
      if (v == "yes" || v == "no") {
        answers.requireChecksums = v == "yes";
        return true;
      }
      why = "require-checksums " + Quote(value) + " is neither yes nor no";
      return false;
    case kKeys:
      break;
  }
  return false;
}

}  // namespace

bool ParseAnswers(std::string_view text, AnswersFile& answers, std::string& error) {
  answers = AnswersFile{};
  std::array<int, kKeys> givenOn{};
  // An editor's byte order mark before the first line is no part of it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    ++number;
    std::size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      return fail(Quote(line) + " is not of the form key = value");
    std::string_view name = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    int key = 0;
    while (key < kKeys && kKeyNames[static_cast<std::size_t>(key)] != Lower(name)) ++key;
    if (key == kKeys)
      return fail(Quote(name) + " is no key of an answers file (drive, existing-directory, " +
                  "missing-source, require-checksums)");
    std::string keyName(kKeyNames[static_cast<std::size_t>(key)]);
    int& first = givenOn[static_cast<std::size_t>(key)];
    if (first != 0)
      return fail(keyName + " is given twice (first on line " + std::to_string(first) + ")");
    first = number;
    if (value.empty()) return fail(keyName + " has no value");
    std::string why;
    if (!TakeValue(static_cast<Key>(key), value, answers, why)) return fail(why);
  }
  return true;
}

namespace {

// Opens the answers, or says why they never could be read: a regular file or a pipe that a
// program writes into (what a shell's <(...) gives) is read; a FIFO nobody writes to would be
// waited on for ever, and a directory, a device or a socket is no answers file. The first
// bytes of a pipe are in 'text'.
int OpenAnswers(const std::string& path, std::string& text, std::string& why) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    why = errno == ENXIO ? "it is a socket" : std::strerror(errno);
    return -1;
  }
  struct stat st {};
  fstat(fd, &st);
  if (S_ISFIFO(st.st_mode)) {
    // Without a writer an empty pipe ends at once; with one it has bytes or none yet.
    char buffer[4096];
    ssize_t n;
    do n = read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n == 0) why = "it is a pipe that no program writes into";
    if (n < 0 && errno != EAGAIN) why = std::strerror(errno);
    if (n > 0) text.assign(buffer, static_cast<std::size_t>(n));
  } else if (S_ISDIR(st.st_mode)) {
    why = "it is a directory";
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    // /dev/null, which ends at once, gives no answers; any other device may never end.
    struct stat null {};
    if (!S_ISCHR(st.st_mode) || stat("/dev/null", &null) != 0 || null.st_rdev != st.st_rdev)
      why = "it is a device";
  } else if (S_ISSOCK(st.st_mode)) {
    why = "it is a socket";
  }
  if (!why.empty()) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool ReadAnswersFile(const std::string& path, AnswersFile& answers, std::string& error) {
  // A small file; anything larger is no answers file.
  constexpr std::size_t kLargest = 64 * 1024;
  std::string text, why;
  int fd = OpenAnswers(path, text, why);
  int failure = 0;
  char buffer[4096];
  while (fd >= 0 && failure == 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kLargest) failure = EFBIG;
  }
  if (fd >= 0) close(fd);
  if (failure != 0) why = std::strerror(failure);
  if (!why.empty()) {
    error = devices::HostText(path) + ": cannot be read: " + why;
    return false;
  }
  std::string lineWhy;
  if (!ParseAnswers(text, answers, lineWhy)) {
    // "line N: ..." becomes "FILE:N: ...", as compilers name a place in a file.
    error = devices::HostText(path) + ":" + lineWhy.substr(5);
    return false;
  }
  return true;
}

std::string AnswersText(std::optional<char> drive, std::optional<bool> installIntoExisting) {
  std::string text =
      "# " + devices::ToUtf8(Product.name) + ": the answers of a recorded installation\n";
  if (drive) text += std::string("drive = ") + *drive + "\n";
  if (installIntoExisting)
    text +=
        std::string("existing-directory = ") + (*installIntoExisting ? "install" : "cancel") + "\n";
  return text;
}

}  // namespace installer
