// The window stack: framed, optionally shadowed rectangles over a snapshot of the screen.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "devices/console.h"
#include "devices/heap.h"

namespace textui {

using FrameStyle = std::int8_t;
inline constexpr FrameStyle kBlankFrame = 1;
inline constexpr FrameStyle kSingleFrame = 2;
inline constexpr FrameStyle kDoubleFrame = 3;

struct FrameCharSet {
  std::uint8_t topLeft, topRight, bottomRight, bottomLeft, horizontal, vertical;
};
// Indexed by style 1..3 (entry 0 unused).
inline constexpr std::array<FrameCharSet, 4> FrameChars = {{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xBA},
}};

// What a shadow leaves of a cell: its character, dark grey on black.
inline constexpr std::uint8_t kShadowAttribute = 0x08;

// Set right before OpenWindow for a shadow on the next window only.
extern bool ShadowFlag;

struct SavedScreen {
  std::uint8_t left = 0, top = 0, right = 0, bottom = 0;
  std::int16_t id = 0;
  SavedScreen* next = nullptr;
  devices::ScreenBuffer cells{};
};

// Oldest first.
extern SavedScreen* WindowStack;

// Saves the screen, then draws a frame of the style (clamped to 1..3) with a blank inside in
// the window colours, corners clamped onto the screen; a shadow when ShadowFlag is set, which
// it clears. The console's colours are kept.
void OpenWindow(std::int16_t id, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                FrameStyle style);
// OpenWindow with the frame and blank inside in the given colours instead of the scheme's.
void OpenWindowInColours(std::int16_t id, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                         std::uint8_t y2, FrameStyle style, std::uint8_t fore, std::uint8_t back);
// Puts back what the oldest window with the id covered (shadow included) and forgets it.
void CloseWindow(std::int16_t id);
// The window opened last, or null. With CloseThisWindow, a caller that may run nested inside
// another one using the same id closes its own window (CloseWindow takes the oldest of an id).
SavedScreen* NewestWindow();
// Closes that window, as CloseWindow does; nothing when it is no longer on the stack.
void CloseThisWindow(const SavedScreen* window);
// The console's colours become the window colours.
void UseWindowColours();
// Returns only when a block of that size is available; else reports and ends with
// OutOfMemoryStopStatus.
void MemoryGuard(std::int16_t bytes);
// That report and end.
[[noreturn]] void OutOfMemoryStop();
// The status the stop ends with: 1, as the library has always ended it. A program whose
// callers take 1 for its own success sets another before its first screen.
inline std::uint8_t OutOfMemoryStopStatus = 1;
// A record whose size MemoryGuard can be asked about: at most 32767 bytes.
template <typename T>
concept FitsMemoryGuard = sizeof(T) <= std::numeric_limits<std::int16_t>::max();
// A new record once MemoryGuard has passed its size; where the host then has less memory than
// the heap's budget, the same stop as the guard's.
template <FitsMemoryGuard T>
T* GuardedRecord() {
  MemoryGuard(static_cast<std::int16_t>(sizeof(T)));
  T* record = devices::NewRecord<T>();
  if (!record) OutOfMemoryStop();
  return record;
}

// Start-up action: an empty stack.
void EmptyWindowStack();

}  // namespace textui
