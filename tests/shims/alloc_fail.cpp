// Loaded with LD_PRELOAD to fail allocations over a whole run of a program, the two ways
// SQLite's tests do: ALLOC_FAIL_AT=N fails the N-th allocation alone, ALLOC_FAIL_FROM=N every
// one from the N-th on. ALLOC_COUNT=file receives the number of allocations asked for so far
// (rewritten at each, so that a process ended by _exit still leaves it).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

// Read at the first allocation: constructors of other libraries allocate before ours runs.
std::atomic<int> ready{0};  // 0 unread, 1 being read, 2 read
unsigned long failAt = 0, failFrom = 0;
int countFd = -1;
std::atomic<unsigned long> made{0};

unsigned long Number(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::strtoul(v, nullptr, 10) : 0;
}

void ReadSettings() {
  int expected = 0;
  if (!ready.compare_exchange_strong(expected, 1)) {
    while (ready.load() != 2) {
    }
    return;
  }
  failAt = Number("ALLOC_FAIL_AT");
  failFrom = Number("ALLOC_FAIL_FROM");
  if (const char* path = std::getenv("ALLOC_COUNT"))
    countFd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ready.store(2);
}

// Whether this allocation fails; counts it.
bool Fails() {
  if (ready.load() != 2) ReadSettings();
  unsigned long n = made.fetch_add(1) + 1;
  if (countFd >= 0) {
    char text[24];
    int i = sizeof text;
    text[--i] = '\n';
    for (unsigned long v = n; i > 0;) {
      text[--i] = static_cast<char>('0' + v % 10);
      v /= 10;
      if (v == 0) break;
    }
    if (pwrite(countFd, text + i, sizeof text - i, 0) < 0) {
    }
  }
  if (n == failAt || (failFrom != 0 && n >= failFrom)) {
    errno = ENOMEM;
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  return Fails() ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  return Fails() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  if (block != nullptr && size == 0) return __libc_realloc(block, 0);  // a free
  return Fails() ? nullptr : __libc_realloc(block, size);
}

void* reallocarray(void* block, std::size_t count, std::size_t size) {
  std::size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, bytes);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return Fails() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (Fails()) return ENOMEM;
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(std::size_t size) {
  return memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size);
}

}  // extern "C"
