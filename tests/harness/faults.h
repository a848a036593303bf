// Faults injected into the host's calls, for the tests of the failure paths.
#pragma once

#include <cstdint>
#include <functional>

namespace harness {

// Runs 'body' in a child process after 'prepare' (which injects the faults; false: the host
// refused them); the child's exit status, 90 where 'prepare' failed, or -1 when it did not
// end by itself within 30 seconds.
int InChild(const std::function<bool()>& prepare, const std::function<int()>& body);

// From now on this process (a child of the test: it cannot be undone) gets 'error' from the
// system call 'nr' without the call being made; with argIndex >= 0 only where the low 32 bits
// of that argument equal 'value'. False where the host refuses the filter.
bool FailSyscall(long nr, int error, int argIndex = -1, std::uint32_t value = 0);

// Makes this process (a child of the test) an unprivileged user where it runs as root, so that
// file modes apply to it; false where that fails.
bool DropPrivileges();

// While one exists, an fsync of a directory, and of nothing else, fails with 'error'.
struct FailingDirectorySync {
  explicit FailingDirectorySync(int error);
  ~FailingDirectorySync();
  FailingDirectorySync(const FailingDirectorySync&) = delete;
  FailingDirectorySync& operator=(const FailingDirectorySync&) = delete;
};

// While one exists, 'before' runs ahead of each openat made with a name (once per call, on the
// name as given), e.g. to change the file there between a look and the open.
struct BeforeOpenAt {
  explicit BeforeOpenAt(std::function<void(const char* name)> before);
  ~BeforeOpenAt();
  BeforeOpenAt(const BeforeOpenAt&) = delete;
  BeforeOpenAt& operator=(const BeforeOpenAt&) = delete;
};

}  // namespace harness
