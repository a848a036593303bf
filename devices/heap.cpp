/*
 * Hands out malloc blocks and counts their requested bytes against a settable budget.
 */
#include "devices/heap.h"

#include <cstdlib>

namespace devices {

namespace {
std::uint32_t budget = kDefaultHeapBudget;
std::uint32_t used = 0;
}  // namespace

std::uint32_t MaxAvail() {
  // SetHeapBudget can leave less than is in use; the unsigned difference would wrap.
  return used < budget ? budget - used : 0;
}

void* GetMem(std::uint32_t bytes) {
  if (bytes > MaxAvail()) return nullptr;
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p) used += bytes;
  return p;
}

void FreeMem(void* block, std::uint32_t bytes) {
  if (!block) return;
  std::free(block);
  // Stops at 0, since ResetHeap forgets blocks that may still be freed.
  used = bytes < used ? used - bytes : 0;
}

void SetHeapBudget(std::uint32_t bytes) {
  budget = bytes;
}

void ResetHeap(std::uint32_t bytes) {
  budget = bytes;
  used = 0;
}

}  // namespace devices
