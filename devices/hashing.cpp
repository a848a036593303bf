#include "devices/hashing.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace devices {

namespace {

// One stretch of a file to read and hash.
struct Stretch {
  int descriptor = -1;
  std::uint64_t offset = 0, length = 0;
};

XXH3_state_t state;
bool readFailed = false;

// Between the two threads. Made once and never destroyed: the thread waits on it for as long as
// the process lives, also while the process ends.
struct Shared {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Stretch> queue;  // waiting for the thread
  bool busy = false;           // the thread is on a stretch
};
Shared& shared = *new Shared;
pid_t threadOf = 0;  // the process the thread runs in: a forked child starts its own

bool HashStretch(const Stretch& s) {
  static std::vector<unsigned char>& buffer = *new std::vector<unsigned char>(1 << 18);
  std::uint64_t offset = s.offset, left = s.length;
  while (left > 0) {
    std::size_t want = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
    ssize_t n = pread(s.descriptor, buffer.data(), want, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    XXH3_128bits_update(&state, buffer.data(), static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
    left -= static_cast<std::uint64_t>(n);
  }
  return true;
}

// Only hashes: every signal stays blocked here, so handlers run on the main thread alone.
void HashingThread() {
  std::unique_lock<std::mutex> held(shared.lock);
  for (;;) {
    shared.changed.wait(held, [] { return !shared.queue.empty(); });
    Stretch s = shared.queue.front();
    shared.queue.erase(shared.queue.begin());
    shared.busy = true;
    held.unlock();
    bool ok = HashStretch(s);
    held.lock();
    if (!ok) readFailed = true;
    shared.busy = false;
    shared.changed.notify_all();
  }
}

void StartThread() {
  if (threadOf == getpid()) return;
  shared.queue.clear();
  shared.busy = false;
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::thread(HashingThread).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  threadOf = getpid();
}

// Until the thread has hashed every stretch queued.
void WaitIdle() {
  if (threadOf != getpid()) return;  // nothing can be queued without the thread
  std::unique_lock<std::mutex> held(shared.lock);
  shared.changed.wait(held, [] { return shared.queue.empty() && !shared.busy; });
}

}  // namespace

void StartHash() {
  WaitIdle();
  XXH3_128bits_reset(&state);
  readFailed = false;
}

void HashFileBytes(const File& file, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return;
  StartThread();
  std::lock_guard<std::mutex> held(shared.lock);
  shared.queue.push_back(Stretch{file.descriptor, offset, length});
  shared.changed.notify_all();
}

void HashBytes(const void* data, std::size_t size) {
  WaitIdle();
  XXH3_128bits_update(&state, data, size);
}

bool FinishHash(Hash128& hash) {
  WaitIdle();
  XXH128_hash_t h = XXH3_128bits_digest(&state);
  hash = Hash128{h.high64, h.low64};
  return !readFailed;
}

}  // namespace devices
