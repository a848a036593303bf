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
inline constexpr std::uint32_t kDefaultHeapBudget = 16u << 20;  // generous
// The heap's size; blocks in use still count against it. For the out-of-memory tests.
void SetHeapBudget(std::uint32_t bytes);
// A heap of this size with nothing in use (blocks still held are forgotten, not freed).
void ResetHeap(std::uint32_t budget = kDefaultHeapBudget);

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
// Every record of a list linked through 'next'; the head is null afterwards.
template <typename T>
void DisposeList(T*& head) {
  while (head) {
    T* next = head->next;
    DisposeRecord(head);
    head = next;
  }
}

}  // namespace devices
