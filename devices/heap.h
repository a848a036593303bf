// The heap, accounted against a budget so that "largest free block" is real.
#pragma once

#include <cstdint>

namespace devices {

// Largest block that can be allocated, in bytes.
std::uint32_t MaxAvail();
// Allocates n bytes (null when the budget cannot supply them).
void* GetMem(std::uint32_t bytes);
// Frees a block allocated with GetMem, given its size.
void FreeMem(void* block, std::uint32_t bytes);
// The heap's size; the default is generous.
void SetHeapBudget(std::uint32_t bytes);

// A record of type T on the heap (null when the budget cannot supply it).
template <typename T>
T* NewRecord() {
  void* p = GetMem(sizeof(T));
  return p ? new (p) T() : nullptr;
}
template <typename T>
void DisposeRecord(T* record) {
  if (!record) return;
  record->~T();
  FreeMem(record, sizeof(T));
}

}  // namespace devices
