// Copying records from one open file to another inside the host's kernel, and the way back
// through read and write where the kernel refuses or fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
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

// Runs 'body' in a child process whose copy_file_range answers with 'error' (0: it copies
// nothing and says so) when 'inject' is set; the child's exit status, or -1 when it did not end
// by itself within 30 seconds.
int InChild(bool inject, int error, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(30);
    if (inject) {
      sock_filter filter[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_copy_file_range, 0, 1),
          BPF_STMT(BPF_RET | BPF_K,
                   SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      sock_fprog prog{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
      if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
          prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
        _exit(90);
    }
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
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
// the size), and where it fails with an error of the disk's, the run goes on through read and
// write and the copy is exact all the same.
TEST_F(FilesCopyTest, TheKernelsRefusalsAndFailuresFallBackToReadAndWrite) {
  const std::string content = Pattern((5 << 20) + 777, 2);
  harness::WriteFile(dir / "SRC", content);
  const int errors[] = {EXDEV, EINVAL, ENOSYS, EOPNOTSUPP, EPERM, ETXTBSY, EBADF, 0, EIO, ENOSPC};
  for (int error : errors) {
    fs::remove(dir / "DST");
    int status = InChild(true, error, [] {
      File src, dst;
      OpenFile(src, "C:\\SRC"_cp, 1);
      CreateFile(dst, "C:\\DST"_cp, 1);
      std::uint64_t total = 0;
      for (;;) {
        CopyCount c = CopyRecords(src, dst, 1 << 20);
        if (IOResult() != 0 || c.written != c.read) return 1;
        total += c.read;
        if (c.read < (1u << 20)) break;
      }
      CloseFile(dst);
      return IOResult() == 0 && total == (5u << 20) + 777 ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "copy_file_range failing with errno " << error;
    EXPECT_TRUE(harness::ReadFile(dir / "DST") == content) << "errno " << error;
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
