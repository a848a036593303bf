// The whole device layer back to a newly started process, for every start-up that needs one
// (the tests' machine, fuzzers, test programs).
#pragma once

#include <cstdint>

#include "devices/backend.h"
#include "devices/heap.h"

namespace devices {

// With 'backend' in force (the backend's own state is its owner's): run time started, console
// in text mode, keyboard empty, mouse driver and service as at start, files closed with mode 2,
// no I/O status, a heap of 'heapBudget' with nothing in use, no drives.
void ResetMachine(Backend& backend, std::uint32_t heapBudget = kDefaultHeapBudget);

}  // namespace devices
