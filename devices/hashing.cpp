#include "devices/hashing.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>

#include "devices/fixed_queue.h"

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

// Between the two threads. Made once in static storage and never destroyed: the thread waits on
// it for as long as the process lives, also while the process ends. Nothing in it allocates, so
// making it cannot fail before main.
struct Shared {
  std::mutex lock;
  std::condition_variable changed;
  FixedQueue<Stretch, 2> queue;  // waiting for the thread
  bool busy = false;             // the thread is on a stretch
};
alignas(Shared) unsigned char sharedStorage[sizeof(Shared)];
Shared& shared = *new (sharedStorage) Shared;
pid_t threadOf = 0;  // the process the thread runs in: a forked child starts its own

// Read by one thread at a time: the hashing thread, or the main one when there is none. Large
// enough that a read costs little beside its bytes, small enough to stay in the cache while
// hashed.
alignas(4096) unsigned char buffer[1 << 18];

// A read that fails stops the stretch: its bytes are missing from the hash.
void HashStretch(const Stretch& s) {
  std::uint64_t offset = s.offset, left = s.length;
  while (left > 0) {
    std::size_t want = left < sizeof buffer ? static_cast<std::size_t>(left) : sizeof buffer;
    ssize_t n = pread(s.descriptor, buffer, want, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    XXH3_128bits_update(&state, buffer, static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
    left -= static_cast<std::uint64_t>(n);
  }
}

// Only hashes: every signal stays blocked here, so handlers run on the main thread alone.
void* HashingThread(void*) {
  std::unique_lock<std::mutex> held(shared.lock);
  for (;;) {
    shared.changed.wait(held, [] { return !shared.queue.empty(); });
    Stretch s = shared.queue.front();
    shared.queue.pop_front();
    shared.busy = true;
    held.unlock();
    HashStretch(s);
    held.lock();
    shared.busy = false;
    shared.changed.notify_all();
  }
}

// Whether the thread runs (started on first use). A process short of memory gets none: it
// hashes on the main thread, after each stretch is copied.
bool ThreadRunning() {
  static pid_t triedIn = 0;
  if (triedIn == getpid()) return threadOf == triedIn;
  triedIn = getpid();
  shared.queue.clear();
  shared.busy = false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  pthread_t thread;
  bool started = pthread_create(&thread, &attributes, HashingThread, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  if (started) threadOf = triedIn;
  return started;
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
}

void HashFileBytes(const File& file, std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return;
  Stretch s{file.descriptor, offset, length};
  if (!ThreadRunning()) {
    HashStretch(s);
    return;
  }
  // At most a stretch behind the copy: the queue never grows beyond what it was made for.
  std::unique_lock<std::mutex> held(shared.lock);
  shared.changed.wait(held, [] { return shared.queue.size() < 2; });
  shared.queue.push_back(s);
  shared.changed.notify_all();
}

void HashBytes(const void* data, std::size_t size) {
  WaitIdle();
  XXH3_128bits_update(&state, data, size);
}

Hash128 FinishHash() {
  WaitIdle();
  XXH128_hash_t h = XXH3_128bits_digest(&state);
  return Hash128{h.high64, h.low64};
}

}  // namespace devices
