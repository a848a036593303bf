#include "devices/host_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace devices {

bool SyncUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool SyncDescriptor(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    return SyncUnsupported(errno);
  }
  return true;
}

bool SyncDirectory(const std::string& dir, int inside) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != EACCES && errno != EPERM) return false;
    // Far more than the one entry, but nothing else can make it durable here.
    while (::syncfs(inside) != 0) {
      if (errno == EINTR) continue;
      return SyncUnsupported(errno);
    }
    return true;
  }
  bool synced = SyncDescriptor(fd);
  int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

}  // namespace devices
