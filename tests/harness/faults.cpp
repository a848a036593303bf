#include "tests/harness/faults.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <utility>
#include <vector>

namespace harness {

namespace {
int directorySyncFailure = 0;
std::function<void(const char*)> beforeOpenAt;
}  // namespace

int InChild(const std::function<bool()>& prepare, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(30);
    if (!prepare()) _exit(90);
    _exit(body());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool FailSyscall(long nr, int error, int argIndex, std::uint32_t value) {
  const std::uint32_t fail =
      SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA);
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(nr), 0,
               static_cast<std::uint8_t>(argIndex < 0 ? 1 : 3)),
  };
  if (argIndex >= 0) {
    // The low half of the argument comes first on this little-endian host.
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                              static_cast<std::uint32_t>(offsetof(seccomp_data, args) +
                                                         8 * static_cast<std::size_t>(argIndex))));
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, fail));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog prog{static_cast<unsigned short>(filter.size()), filter.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

bool DropPrivileges() {
  const uid_t nobody = 65534;
  return geteuid() != 0 ||
         (setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0);
}

FailingDirectorySync::FailingDirectorySync(int error) {
  directorySyncFailure = error;
}

FailingDirectorySync::~FailingDirectorySync() {
  directorySyncFailure = 0;
}

BeforeOpenAt::BeforeOpenAt(std::function<void(const char* name)> before) {
  beforeOpenAt = std::move(before);
}

BeforeOpenAt::~BeforeOpenAt() {
  beforeOpenAt = nullptr;
}

}  // namespace harness

// The tests' own fsync in place of the C library's: the product's calls come here, so that a
// directory's sync can fail while the syncs of its files go on.
extern "C" int fsync(int fd) {
  struct stat st;
  int error = harness::directorySyncFailure;
  if (error != 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = error;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

// And the tests' own openat, for the moment between a look and the open.
extern "C" int openat(int dir, const char* name, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if (harness::beforeOpenAt) {
    auto before = std::move(harness::beforeOpenAt);  // not again for the opens it makes
    harness::beforeOpenAt = nullptr;
    before(name);
    if (!harness::beforeOpenAt) harness::beforeOpenAt = std::move(before);
  }
  return static_cast<int>(::syscall(SYS_openat, dir, name, flags, mode));
}
