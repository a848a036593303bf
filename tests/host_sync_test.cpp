// A host file replaced whole or not at all: written beside, synced, renamed over, its
// directory's entry synced; each failure on the way is the replacement's failure.
#include "devices/host_sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/harness/faults.h"
#include "tests/harness/harness.h"

namespace {

namespace fs = std::filesystem;

// Nothing left beside the file but the file.
bool OnlyTheRecord(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename() != "record.txt") return false;
  return true;
}

// The lowest descriptor free now: the one the next open gets.
int NextDescriptor() {
  int fd = dup(0);
  close(fd);
  return fd;
}

struct Case {
  const char* what;
  char fault;  // f: the file's fsync, d: the directory's fsync, o: the directory's open
  int error;
  bool replaced;  // the new text stands at the name all the same
};

TEST(HostSyncTest, EveryStepOfTheReplacementMustSucceed) {
  const Case cases[] = {
      {"the file's own fsync fails", 'f', EIO, false},
      {"the directory's fsync fails", 'd', EIO, true},
      {"the directory cannot be opened for a reason but its mode", 'o', ENOMEM, true},
  };
  for (const Case& c : cases) {
    harness::TempDir dir;
    harness::WriteFile(dir / "record.txt", "old");
    std::string path = (dir / "record.txt").string();
    int status = harness::InChild(
        [&] {
          if (c.fault == 'f')
            return harness::FailSyscall(SYS_fsync, c.error, 0,
                                        static_cast<std::uint32_t>(NextDescriptor()));
          if (c.fault == 'o')
            return harness::FailSyscall(SYS_openat, c.error, 2, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
          return true;
        },
        [&] {
          std::string error;
          devices::Replacement result;
          if (c.fault == 'd') {
            harness::FailingDirectorySync failing(c.error);
            result = devices::ReplaceHostFile(path, "new", error);
          } else {
            result = devices::ReplaceHostFile(path, "new", error);
          }
          // Written but not confirmed is told apart from not written.
          auto expected =
              c.replaced ? devices::Replacement::kNotOnDisk : devices::Replacement::kNone;
          if (result != expected) return 1;
          return error == std::strerror(c.error) ? 0 : 2;
        });
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_EQ(harness::ReadFile(dir / "record.txt"), c.replaced ? "new" : "old") << c.what;
    EXPECT_TRUE(OnlyTheRecord(dir.path)) << c.what << ": the temporary file stays";
  }
}

// A directory that may be written but not read: its file system is synced instead.
TEST(HostSyncTest, ADirectoryThatCannotBeReadIsSyncedThroughItsFileSystem) {
  harness::TempDir dir;
  std::string path = (dir / "record.txt").string();
  int status = harness::InChild(
      [] {
        return harness::FailSyscall(SYS_openat, EACCES, 2, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      },
      [&] {
        std::string error;
        return devices::ReplaceHostFile(path, "new", error) == devices::Replacement::kWhole ? 0 : 1;
      });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(harness::ReadFile(dir / "record.txt"), "new");
  EXPECT_TRUE(OnlyTheRecord(dir.path));
}

}  // namespace
