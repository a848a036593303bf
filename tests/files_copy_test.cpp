// Copying records from one open file to another inside the host's kernel, and the way back
// through read and write where the kernel refuses or fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "devices/files.h"
#include "devices/io_status.h"
#include "tests/harness/faults.h"
#include "tests/harness/harness.h"

namespace {

using namespace devices;
namespace fs = std::filesystem;

// Bytes that differ from block to block and within a block, so a misplaced piece shows.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

// A child whose copy_file_range answers with 'error' (0: it copies nothing and says so) when
// 'inject' is set.
int InChild(bool inject, int error, const std::function<int()>& body) {
  return harness::InChild(
      [=] { return !inject || harness::FailSyscall(SYS_copy_file_range, error); }, body);
}

class FilesCopyTest : public ::testing::Test {
 protected:
  harness::TempDir dir;
  void SetUp() override {
    harness::Boot();
    harness::WriteFile(dir / "installer", "");
    harness::MapDrives("C=" + dir.path.string() + ";D=/dev/shm", "", (dir / "installer").string(),
                       dir.path.string());
  }
};

// Read ahead in the source and writes pending in the destination come first; runs stop at the
// count and at the end of the source; the files go on at the right places afterwards.
TEST_F(FilesCopyTest, CopiesWhatReadingAndWritingWouldAtBothPositions) {
  const std::string content = Pattern((3 << 20) + 1234, 1);
  harness::WriteFile(dir / "SRC", content);
  File src, dst;
  OpenFile(src, "C:\\SRC"_cp, 1);
  CreateFile(dst, "C:\\DST"_cp, 1);
  char head[100];
  ASSERT_EQ(ReadRecords(src, head, 100), 100u);
  ASSERT_EQ(WriteRecords(dst, head, 100), 100u);

  CopyCount c = CopyRecords(src, dst, 1 << 20);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(c.read, 1u << 20);
  EXPECT_EQ(c.written, 1u << 20);
  char middle[2048];
  ASSERT_EQ(ReadRecords(src, middle, 2048), 2048u);
  ASSERT_EQ(WriteRecords(dst, middle, 2048), 2048u);
  c = CopyRecords(src, dst, 4 << 20);
  EXPECT_EQ(IOResult(), 0);
  const std::uint32_t rest = static_cast<std::uint32_t>(content.size() - 100 - (1 << 20) - 2048);
  EXPECT_EQ(c.read, rest);
  EXPECT_EQ(c.written, rest);
  c = CopyRecords(src, dst, 4 << 20);
  EXPECT_EQ(c.read, 0u);
  EXPECT_TRUE(AtEndOfFile(src));
  EXPECT_EQ(ReadRecords(src, middle, 2048), 0u);
  ASSERT_EQ(WriteRecords(dst, "tail", 4), 4u);
  EXPECT_EQ(FileSize(dst), static_cast<std::int64_t>(content.size() + 4));
  CloseFile(src);
  CloseFile(dst);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(harness::ReadFile(dir / "DST") == content + "tail");
}

// Where the kernel refuses (the errors it gives for files it cannot copy between, or 0 before
// the size), the run goes on through read and write and the copy is exact all the same. Where
// it fails with an error of the disk's, which may carry a lost writeback of the destination,
// and the source still reads, the destination's writing has failed.
TEST_F(FilesCopyTest, TheKernelsRefusalsFallBackToReadAndWriteItsFailuresAreTheDestinations) {
  const std::string content = Pattern((5 << 20) + 777, 2);
  harness::WriteFile(dir / "SRC", content);
  struct Case {
    int error;
    bool fails;
  } cases[] = {{EXDEV, false}, {EINVAL, false},  {ENOSYS, false}, {EOPNOTSUPP, false},
               {EPERM, false}, {ETXTBSY, false}, {EBADF, false},  {0, false},
               {EIO, true},    {ENOSPC, true}};
  for (const Case& k : cases) {
    fs::remove(dir / "DST");
    int status = InChild(true, k.error, [] {
      File src, dst;
      OpenFile(src, "C:\\SRC"_cp, 1);
      CreateFile(dst, "C:\\DST"_cp, 1);
      std::uint64_t total = 0;
      for (;;) {
        CopyCount c = CopyRecords(src, dst, 1 << 20);
        std::uint16_t code = IOResult();
        if (code != 0) return code == kWriteError && !c.readFailed && c.written < c.read ? 10 : 1;
        if (c.written != c.read) return 1;
        total += c.read;
        if (c.read < (1u << 20)) break;
      }
      CloseFile(dst);
      return IOResult() == 0 && total == (5u << 20) + 777 ? 0 : 2;
    });
    EXPECT_EQ(status, k.fails ? 10 : 0) << "copy_file_range failing with errno " << k.error;
    if (!k.fails) {
      EXPECT_TRUE(harness::ReadFile(dir / "DST") == content) << "errno " << k.error;
    }
  }
}

// The ways a file is written: records copied in the kernel, small records through the file's
// buffer, records larger than the buffer straight to the host.
enum class Way { kKernel, kBlocks, kLarge };

// Writes SRC into a new DST the given way, syncs and closes it: 0 when every step succeeded,
// else the status of the first step that failed (the steps after it are not made).
int WriteOut(Way way) {
  File src, dst;
  OpenFile(src, "C:\\SRC"_cp, 1);
  CreateFile(dst, "C:\\DST"_cp, 1);
  if (std::uint16_t code = IOResult()) return 200 + code;
  const std::uint32_t step = way == Way::kBlocks ? 2048 : 1 << 20;
  std::string buffer(step, '\0');
  for (;;) {
    std::uint32_t got, put;
    if (way == Way::kKernel) {
      CopyCount c = CopyRecords(src, dst, step);
      got = c.read;
      put = c.written;
    } else {
      got = ReadRecords(src, buffer.data(), step);
      if (std::uint16_t code = IOResult()) return 200 + code;
      put = WriteRecords(dst, buffer.data(), got);
    }
    if (std::uint16_t code = IOResult()) return code;
    if (put != got) return 250;
    if (got < step) break;
  }
  CloseFile(src);
  IOResult();  // the source's close is not under test
  SyncFile(dst);
  if (std::uint16_t code = IOResult()) return code;
  CloseFile(dst);
  return IOResult();
}

// The host tells a failed writeback once, to the first call that asks after it: when that is
// the wait for the step before (or the start of a step), the file's writing has failed there,
// and the sync and the close say so as well; it is never dropped so that the final sync
// succeeds. Where the host cannot start or wait for writeback at all, nothing has failed. The
// same holds for the sync and the close themselves.
TEST_F(FilesCopyTest, AFailedWritebackIsAWriteErrorOfTheFile) {
  const std::string content = Pattern((9 << 20) + 5, 5);
  harness::WriteFile(dir / "SRC", content);
  const unsigned kWait =
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  struct Case {
    const char* what;
    long call;
    int error;
    int argIndex;  // -1: every call
    unsigned arg;
    bool fails;
    bool everyWay;
  } cases[] = {
      {"the wait for the step before", SYS_sync_file_range, ENOSPC, 3, kWait, true, true},
      {"every writeback", SYS_sync_file_range, EIO, -1, 0, true, true},
      {"writeback not supported", SYS_sync_file_range, EINVAL, -1, 0, false, true},
      {"no writeback call", SYS_sync_file_range, ENOSYS, -1, 0, false, false},
      {"writeback not supported", SYS_sync_file_range, EOPNOTSUPP, -1, 0, false, false},
      {"the final sync", SYS_fsync, EIO, -1, 0, true, false},
      {"the final sync", SYS_fsync, ENOSPC, -1, 0, true, false},
      {"no sync on this file system", SYS_fsync, EINVAL, -1, 0, false, false},
      {"the close", SYS_close, EIO, -1, 0, true, false},
  };
  for (const Case& k : cases) {
    for (Way way : {Way::kKernel, Way::kBlocks, Way::kLarge}) {
      if (way != Way::kKernel && !k.everyWay) continue;
      fs::remove(dir / "DST");
      int status =
          harness::InChild([&] { return harness::FailSyscall(k.call, k.error, k.argIndex, k.arg); },
                           [way] { return WriteOut(way); });
      const std::string what = std::string(k.what) + ", errno " + std::to_string(k.error) +
                               ", way " + std::to_string(static_cast<int>(way));
      EXPECT_EQ(status, k.fails ? kWriteError : 0) << what;
      if (!k.fails) {
        EXPECT_TRUE(harness::ReadFile(dir / "DST") == content) << what;
      }
    }
  }
}

// From a tmpfs to the disk: two file systems, where this host's kernel does not copy itself.
TEST_F(FilesCopyTest, CopiesAcrossFileSystems) {
  const fs::path source = fs::path("/dev/shm") / ("files-copy-" + std::to_string(getpid()));
  const std::string content = Pattern((2 << 20) + 5, 3);
  harness::WriteFile(source, content);
  File src, dst;
  OpenFile(src, String("D:\\" + source.filename().string()), 1);
  ASSERT_EQ(IOResult(), 0);
  CreateFile(dst, "C:\\DST"_cp, 1);
  CopyCount c = CopyRecords(src, dst, 4 << 20);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(c.read, content.size());
  EXPECT_EQ(c.written, content.size());
  CloseFile(src);
  CloseFile(dst);
  fs::remove(source);
  EXPECT_TRUE(harness::ReadFile(dir / "DST") == content);
}

// A source that opens but cannot be read fails as the source's; a file that may not grow
// further fails as the destination's, having stored less than was read.
TEST_F(FilesCopyTest, ReadFailuresAreToldFromWriteFailures) {
  fs::create_directory(dir / "ADIR");
  File src, dst;
  FileMode = 0;
  OpenFile(src, "C:\\ADIR"_cp, 1);
  FileMode = 2;
  ASSERT_EQ(IOResult(), 0);
  CreateFile(dst, "C:\\DST"_cp, 1);
  CopyCount c = CopyRecords(src, dst, 1 << 20);
  EXPECT_EQ(IOResult(), kReadError);
  EXPECT_TRUE(c.readFailed);
  EXPECT_EQ(c.read, 0u);
  CloseFile(src);
  CloseFile(dst);
  IOResult();

  harness::WriteFile(dir / "SRC", Pattern(3 << 20, 4));
  for (bool inject : {false, true}) {
    int status = InChild(inject, EXDEV, [] {
      signal(SIGXFSZ, SIG_IGN);
      rlimit small{1 << 20, 1 << 20};
      setrlimit(RLIMIT_FSIZE, &small);
      File s, d;
      OpenFile(s, "C:\\SRC"_cp, 1);
      CreateFile(d, "C:\\DST"_cp, 1);
      // Runs as the installer makes them, until one fails or stores less than it read.
      for (;;) {
        CopyCount got = CopyRecords(s, d, 1 << 20);
        std::uint16_t code = IOResult();
        if (got.readFailed) return 1;
        if (code == kWriteError || got.written < got.read) return 0;
        if (code != 0) return 2;
        if (got.read < (1u << 20)) return 3;  // the end, and nothing failed
      }
    });
    EXPECT_EQ(status, 0) << (inject ? "through read and write" : "in the kernel");
    EXPECT_LE(fs::file_size(dir / "DST"), 1u << 20);
  }
}

}  // namespace
