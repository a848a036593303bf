// XXH3 128-bit hashes of files as they are copied, the hash xxh128sum prints: one file at a
// time. The bytes of a copy moved inside the host's kernel are read again from the page cache,
// on a thread of their own, while the kernel copies the next stretch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/files.h"

namespace devices {

struct Hash128 {
  std::uint64_t high = 0, low = 0;
  bool operator==(const Hash128&) const = default;
};

// Starts a new hash of nothing yet.
void StartHash();
// Adds the file's bytes from offset on, length of them, read on the host without moving the
// file's position. The reading and hashing may go on after the return; FinishHash waits for it.
void HashFileBytes(const File& file, std::uint64_t offset, std::uint64_t length);
// Adds bytes at hand, after those added before.
void HashBytes(const void* data, std::size_t size);
// Waits for the bytes added, and gives their hash; false when some could not be read (the
// file shrank, the disk failed).
bool FinishHash(Hash128& hash);

}  // namespace devices
