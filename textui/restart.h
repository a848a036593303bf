// A program started afresh: the library and the whole device layer as a new process has them.
#pragma once

#include <cstdint>

#include "devices/backend.h"
#include "devices/heap.h"

namespace textui {

// The library's records (menus, windows, status texts) go back to the heap; key queue, help
// viewer, shadow flag, colour scheme, video segment and saved cursor are as at start; then
// devices::ResetMachine. The screen is not drawn: InitTextUI does that.
void ResetProgram(devices::Backend& backend,
                  std::uint32_t heapBudget = devices::kDefaultHeapBudget);

}  // namespace textui
