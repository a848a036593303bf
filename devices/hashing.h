// XXH3 128-bit hashes of files as they are copied, the hash xxh128sum prints: one file at a
// time. The bytes a copy has written are read back from the destination (from the page cache,
// or the disk where the kernel's copy shares or offloads them), on a thread of their own, while
// the kernel copies the next stretch.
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
// file's position (bytes still in the file's buffer are not there yet: FlushFile first). The
// reading and hashing may go on after the return; FinishHash waits for it. Bytes that cannot
// be read (the file shrank, the disk failed) are left out, so the hash differs.
void HashFileBytes(const File& file, std::uint64_t offset, std::uint64_t length);
// Adds bytes at hand, after those added before.
void HashBytes(const void* data, std::size_t size);
// Waits for the bytes added, and gives their hash.
Hash128 FinishHash();

}  // namespace devices
