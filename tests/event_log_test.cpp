/*
 * Exercises the run's log from the making of a line to the file it lands in. The prefix and the
 * escaping are checked as plain functions on tables; the other tests open a log on a file, a fifo
 * or a path that must fail, and look at what arrived or was reported. The log is state of the
 * whole process, so the tests that write events call ResetEventLog first and do not inherit an
 * open log or a noted outcome.
 */
#include "devices/event_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace {

// getline drops the line ends and gives no empty entry after the last one, so the size is the
// number of lines written.
std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::istringstream in(harness::ReadFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ZoneCase {
  const char* zone;
  long long seconds;
  int ms;
  const char* prefix;
};

TEST(EventLogTest, EachLineStartsWithTheLocalTimeItsOffsetAndThePid) {
  const char* before = std::getenv("TZ");
  // Copied because the pointer from getenv may no longer hold the old value once setenv has run.
  std::string saved = before ? before : "";
  // The same second is 04:01:02 in UTC and, three and a half hours behind, 00:31:02 in St. John's.
  // Berlin appears in winter and in summer, so the offset must follow the date and not only the
  // zone. Milliseconds are padded to three digits: 5 gives .005.
  const ZoneCase cases[] = {
      {"UTC", 1798171262, 5, "2026-12-25T04:01:02.005+00:00 pid=42 "},
      {"Europe/Berlin", 1798171262, 345, "2026-12-25T05:01:02.345+01:00 pid=42 "},
      {"Europe/Berlin", 1784952062, 999, "2026-07-25T06:01:02.999+02:00 pid=42 "},
      {"America/St_Johns", 1798171262, 0, "2026-12-25T00:31:02.000-03:30 pid=42 "},
  };
  for (const ZoneCase& c : cases) {
    setenv("TZ", c.zone, 1);
    // Makes the C library take up the changed TZ; without it a conversion to local time may go on
    // using the previous zone.
    tzset();
    EXPECT_EQ(devices::EventPrefix(c.seconds, c.ms, 42), c.prefix) << c.zone;
  }
  if (before)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(EventLogTest, HostBytesThatAreNoUtf8ShowAsHexEscapes) {
  // The limit counts characters, not bytes: 199 a's and the two-byte ü make 200 and stay whole,
  // and the z after them turns into "...". Exactly 200 characters are left uncut. The nul case
  // states its length, as the string would otherwise end at the nul.
  const std::pair<std::string, std::string> cases[] = {
      {"/home/anna/T3", "/home/anna/T3"},
      {"/media/Über 日本", "/media/Über 日本"},
      {"/media/\xFF\xFEx", "/media/\\xFF\\xFEx"},
      {"a\nb\tc\x7F", "a\\x0Ab\\x09c\\x7F"},
      {"cut \xC3", "cut \\xC3"},
      {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
      {"replacement \xEF\xBF\xBD itself", "replacement \xEF\xBF\xBD itself"},
      // A backslash of the name is doubled, so that \xFF can only be an escaped byte.
      {"C:\\xFF", "C:\\\\xFF"},
      {std::string("nul\0after", 9), "nul\\x00after"},
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(199, 'a') + "ü" + "z", std::string(199, 'a') + "ü..."},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(devices::HostText(bytes), text) << text;
  EXPECT_EQ(devices::LogText("Fehler beim Schreiben der Datei FILE1.EXE ä ß ░"_cp),
            "Fehler beim Schreiben der Datei FILE1.EXE ä ß ░");
  EXPECT_EQ(devices::Quoted("Bitte die Diskette \"TAVOREN Disk 2\""),
            "\"Bitte die Diskette \\\"TAVOREN Disk 2\\\"\"");
  // Quoting escapes as well: the name's backslash is doubled and its quote gets a backslash, while
  // the single backslash before xFF marks a byte that is no UTF-8.
  EXPECT_EQ(devices::Quoted("A:\\x\"\xFF"), "\"A:\\\\x\\\"\\xFF\"");
}

TEST(EventLogTest, LinesAreAppendedWithThePidAndTheResultComesLast) {
  harness::TempDir dir;
  harness::WriteFile(dir / "run.log", "an earlier run\n");
  std::string error;
  devices::ResetEventLog();
  ASSERT_TRUE(devices::OpenEventLog((dir / "run.log").string(), error)) << error;
  EXPECT_TRUE(devices::EventsRecorded());
  devices::LogEvent("drive C: offered=yes");
  // No words are noted yet, so this result is the bare status. Words belong to one status, whereas
  // the reason noted further down also appears with 255, which has no words.
  devices::LogResult(1);
  devices::NoteOutcome(1, "installed");
  devices::NoteOutcome(0, "not installed");
  devices::LogResult(1);
  devices::NoteReason("cancelled");
  devices::LogResult(0);
  devices::LogResult(255);
  devices::ResetEventLog();
  std::vector<std::string> lines = Lines(dir / "run.log");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "an earlier run");
  std::string pid = " pid=" + std::to_string(getpid()) + " ";
  // The words are the program's: the device layer gives the status alone.
  const char* texts[] = {"drive C: offered=yes", "result status=1", "result status=1 installed",
                         "result status=0 not installed reason=cancelled",
                         "result status=255 reason=cancelled"};
  for (int i = 0; i < 5; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i + 1)];
    // The time with its offset takes 29 characters (10 for the date, the T, 12 for the time, 6 for
    // the offset), so the pid starts at index 29. The length is asserted first because substr
    // throws when it starts beyond the end.
    ASSERT_GT(line.size(), 30u);
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[10], 'T');
    EXPECT_EQ(line.substr(29, pid.size()), pid) << line;
    EXPECT_EQ(line.substr(29 + pid.size()), texts[i]);
  }
}

TEST(EventLogTest, WithoutALogNothingIsWritten) {
  devices::ResetEventLog();
  EXPECT_FALSE(devices::EventsRecorded());
  testing::internal::CaptureStdout();
  devices::LogEvent("nothing");
  devices::LogResult(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(EventLogTest, ALogThatCannotBeOpenedIsRefusedWithTheReason) {
  harness::TempDir dir;
  // Opening a fifo for writing normally waits for a reader. The expected error is that of a
  // non-blocking open, so a run is refused at once and does not hang.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {dir.path, "Is a directory"},
      {dir / "missing" / "run.log", "No such file or directory"},
      {dir / "fifo", "No such device or address"},  // nobody reads it
  };
  for (const auto& [path, reason] : cases) {
    std::string error;
    EXPECT_FALSE(devices::OpenEventLog(path.string(), error));
    EXPECT_EQ(error, "cannot open the log " + devices::Quoted(path.string()) + ": " + reason);
  }
}

TEST(EventLogTest, AReaderThatGoesAwayIsTheChannelsFailureNotedOnce) {
  harness::TempDir dir;
  std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader has to be there before the log is opened, or the open would fail as in the test
  // above. O_NONBLOCK lets this open return although nobody writes yet.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  devices::ResetEventLog();
  ASSERT_TRUE(devices::OpenEventLog(fifo, error)) << error;
  devices::LogEvent("read");
  close(reader);
  // Without the reader the write fails with EPIPE; the process goes on.
  devices::LogEvent("lost");
  // A second lost line must not add a second note.
  devices::LogEvent("lost too");
  // The name is set after the writes have failed and must still head their note.
  devices::NameEventProgram("installer");
  devices::NoteAfterRestore("installer: another note");
  testing::internal::CaptureStderr();
  devices::WriteChannelNotes();
  // The second call must print nothing: the notes are used up by the first.
  devices::WriteChannelNotes();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "installer: another note\ninstaller: writing to the log " + devices::Quoted(fifo) +
                " failed: Broken pipe\n");
  devices::ResetEventLog();
  // Writing to a pipe without readers raises SIGPIPE, which ends a process by default. None may
  // stay pending either, as it would strike once the signal was unblocked.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(EventLogTest, RunsSharingALogNeverInterleaveTheirLines) {
  harness::TempDir dir;
  std::string path = (dir / "shared.log").string();
  constexpr int kRuns = 4, kLines = 300;
  std::vector<pid_t> children;
  for (int r = 0; r < kRuns; ++r) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string error;
      // The child opens the log itself, as a separate run would, and does not share a descriptor
      // with its siblings.
      devices::ResetEventLog();
      // A failed assertion in the child would not reach the parent, so the exit status carries the
      // failure. _exit also keeps the child from running the parent's exit handlers or flushing
      // its buffered output again.
      if (!devices::OpenEventLog(path, error)) _exit(2);
      for (int i = 0; i < kLines; ++i)
        devices::LogEvent("copied line " + std::to_string(i) + " " + std::string(200, 'x'));
      _exit(0);
    }
    children.push_back(pid);
  }
  std::set<pid_t> seen;
  for (pid_t pid : children) {
    // All children must have ended before the file is read, or the count of 4 * 300 = 1200 lines
    // could come up short.
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> lines = Lines(dir / "shared.log");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRuns * kLines));
  for (const std::string& line : lines) {
    std::size_t at = line.find(" pid=");
    ASSERT_NE(at, std::string::npos) << line;
    seen.insert(std::atoi(line.c_str() + at + 5));
    // The tail is one blank and 200 x's, 201 characters; a line cut or mixed with another run's
    // would not end like this.
    EXPECT_EQ(line.substr(line.size() - 201), " " + std::string(200, 'x')) << line;
  }
  // Each child must log its own pid, not one remembered from before the fork.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kRuns));
}

}  // namespace
