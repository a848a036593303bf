// Faults injected into the host's calls, for the tests of the failure paths.
#pragma once

#include <cstdint>

namespace harness {

// From now on this process (a child of the test: it cannot be undone) gets 'error' from the
// system call 'nr' without the call being made; with argIndex >= 0 only where the low 32 bits
// of that argument equal 'value'. False where the host refuses the filter.
bool FailSyscall(long nr, int error, int argIndex = -1, std::uint32_t value = 0);

}  // namespace harness
