// A first-in first-out queue of at most N values, held in place: it never allocates, so it can
// stand in a static object and take values while the host has no memory left.
#pragma once

#include <array>
#include <cstddef>

namespace devices {

template <typename T, std::size_t N>
struct FixedQueue {
  std::array<T, N> slots{};
  std::size_t first = 0, count = 0;

  bool empty() const { return count == 0; }
  std::size_t size() const { return count; }
  bool full() const { return count == N; }
  const T& front() const { return slots[first]; }
  const T& back() const { return slots[(first + count - 1) % N]; }
  // False, and nothing added, when the queue is full.
  bool push_back(const T& value) {
    if (count == N) return false;
    slots[(first + count) % N] = value;
    ++count;
    return true;
  }
  void pop_front() {
    first = (first + 1) % N;
    --count;
  }
  void clear() { first = count = 0; }
};

}  // namespace devices
