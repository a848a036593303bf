// A preload for the installer that makes its copy meet a faulty medium or disk, as a failing
// drive or another program would:
//   SHIM_LYING_SOURCE=NAME SHIM_TRUTH=PATH  pread of the file NAME gives PATH's bytes instead
//                                           (a second read that differs from the first)
//   SHIM_SPOILED_DEST=NAME                  the first bytes copied or written into the file
//                                           NAME get their first byte changed at once
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Whether the descriptor is open on a file whose last name is 'name'.
bool Names(int fd, const char* name) {
  if (name == nullptr || fd < 0) return false;
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  const char* slash = strrchr(path, '/');
  return strcmp(slash ? slash + 1 : path, name) == 0;
}

using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using CopyFn = ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned);

template <typename F>
F Next(const char* symbol) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, symbol));
}

ssize_t Pread(int fd, void* buf, size_t count, off_t offset) {
  static PreadFn real = Next<PreadFn>("pread");
  if (Names(fd, getenv("SHIM_LYING_SOURCE"))) {
    int truth = open(getenv("SHIM_TRUTH"), O_RDONLY | O_CLOEXEC);
    if (truth < 0) return -1;
    ssize_t n = real(truth, buf, count, offset);
    int error = errno;
    close(truth);
    errno = error;
    return n;
  }
  return real(fd, buf, count, offset);
}

std::atomic<bool> spoiled{false};

// After 'n' bytes were put into fd ending at its position now.
void Spoil(int fd, ssize_t n) {
  if (n <= 0 || spoiled || !Names(fd, getenv("SHIM_SPOILED_DEST"))) return;
  spoiled = true;
  off_t end = lseek(fd, 0, SEEK_CUR);
  static PwriteFn real = Next<PwriteFn>("pwrite");
  unsigned char byte;
  static PreadFn read = Next<PreadFn>("pread");
  if (read(fd, &byte, 1, end - n) != 1) return;
  byte ^= 0x20;
  real(fd, &byte, 1, end - n);
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  return Pread(fd, buf, count, offset);
}
ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
  return Pread(fd, buf, count, offset);
}

ssize_t write(int fd, const void* buf, size_t count) {
  static WriteFn real = Next<WriteFn>("write");
  ssize_t n = real(fd, buf, count);
  int error = errno;
  Spoil(fd, n);
  errno = error;
  return n;
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t length,
                        unsigned flags) {
  static CopyFn real = Next<CopyFn>("copy_file_range");
  ssize_t n = real(in, inOffset, out, outOffset, length, flags);
  int error = errno;
  if (outOffset == nullptr) Spoil(out, n);
  errno = error;
  return n;
}

}  // extern "C"
