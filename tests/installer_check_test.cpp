// The dry run: what an unattended installation would meet, judged on the headless console with a
// temporary drive map; nothing may be written on any drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "devices/directory_lock.h"
#include "devices/event_log.h"
#include "installer/check.h"
#include "installer/unattended.h"
#include "tests/installer_scenario.h"

namespace {

namespace fs = std::filesystem;

// Every entry under the root with its size, to see that nothing changed.
std::string Listing(const fs::path& root) {
  std::string out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out +=
        e.path().string() + (e.is_regular_file() ? " " + std::to_string(e.file_size()) : "") + "\n";
  return out;
}

struct Case {
  const char* what;
  const char* disks;
  const char* free;
  const char* answers;  // null: no answers file
  bool existing;        // C:\T3 is there
  bool wrongList;       // TAVOREN3.SUM has another hash for TAVOREN3.002
  bool held;            // another process holds C:\T3
  std::vector<std::size_t> sizes;
  int status;
  const char* result;
  const char* line;  // a line the run must log
};

TEST(CheckTest, TheDryRunJudgesTheInstallationAndWritesNothing) {
  const std::vector<std::size_t> small = {30000, 2048, 0, 7000, 1753};
  const Case cases[] = {
      {"fresh", "C", "C=9000000", "", false, false, false, small, 1, "check=would-install",
       "check target C:\\T3 would be created host="},
      {"no answers file", "C", "C=9000000", nullptr, false, false, false, small, 1,
       "check=would-install", "check drive C: would be taken, the only one offered"},
      {"drive not offered", "CD", "C=9000000;D=5", "drive = D\n", false, false, false, small, 0,
       "check=would-stop reason=no-drive",
       "check drive D: of the answers is not offered: would stop, reason=no-drive"},
      {"no drive named", "CD", "C=9000000;D=9000000", "", false, false, false, small, 0,
       "check=would-stop reason=unanswered",
       "check drive: the answers name none, and 2 are offered: would stop, reason=unanswered"},
      {"none offered", "C", "C=5", "", false, false, false, small, 0,
       "check=would-stop reason=no-drive",
       "check drive: none has more than 6000000 bytes free: would stop, reason=no-drive"},
      {"existing, cancel", "C", "C=9000000", "", true, false, false, small, 0,
       "check=would-stop reason=cancelled", nullptr},
      {"existing, install", "C", "C=9000000", "existing-directory = install\n", true, false, false,
       small, 1, "check=would-install", nullptr},
      {"held", "C", "C=9000000", "existing-directory = install\n", true, false, true, small, 0,
       "check=would-stop reason=held", nullptr},
      {"damaged medium", "C", "C=9000000", "", false, true, false, small, 0,
       "check=would-stop reason=read-error",
       "check source A:\\TAVOREN3.002 differs from its line in TAVOREN3.SUM: would stop, "
       "reason=read-error"},
      {"no room",
       "C",
       "C=6000001",
       "",
       false,
       false,
       false,
       {4000000, 2100000, 0, 7000, 1753},
       0,
       "check=would-stop reason=no-room",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Boot();
    scenario::Medium medium;
    harness::TempDir files;
    medium.Map(c.disks, c.free);
    medium.WriteSources(c.sizes);
    std::string list;
    for (int i = 0; i < 5; ++i) {
      std::string bytes = harness::ReadFile(medium.a / scenario::kSources[i]);
      if (i == 1 && c.wrongList) bytes = "other";
      list += scenario::ChecksumLine(bytes, scenario::kSources[i]);
    }
    harness::WriteFile(medium.a / "TAVOREN3.SUM", list);
    if (c.existing) fs::create_directories(medium.Drive('C') / "T3");
    int holder = -1;
    if (c.held) {
      holder = open((medium.Drive('C') / "T3").c_str(), O_RDONLY | O_DIRECTORY);
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    installer::Options options;
    if (c.answers) {
      harness::WriteFile(files / "answers.txt", c.answers);
      options.answers = (files / "answers.txt").string();
    }
    options.log = (files / "run.log").string();
    options.check = true;
    std::string before = Listing(medium.root.path);
    ASSERT_TRUE(installer::PrepareOptions(options, false));
    auto r = harness::Run([] {
      installer::StartAnswers();
      installer::CheckInstallation();
    });
    devices::ResetEventLog();
    if (holder >= 0) close(holder);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(Listing(medium.root.path), before);
    std::istringstream in(harness::ReadFile(files / "run.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line.substr(line.find(' ', line.find(" pid=") + 1) + 1));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "result status=" + std::to_string(c.status) + " " + c.result);
    if (c.line) {
      bool found = false;
      for (const std::string& l : lines) found = found || l.rfind(c.line, 0) == 0;
      EXPECT_TRUE(found) << c.line << "\n" << harness::ReadFile(files / "run.log");
    }
  }
}

}  // namespace
