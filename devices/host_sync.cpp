/*
 * Replaces a host file so that a reader finds either the old text or the new. The text goes to a
 * new file in the same directory, is synced, then renamed over the path, and the directory is
 * synced last. Where a file system cannot sync at all, that step counts as done.
 */
#include "devices/host_sync.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "devices/host_paths.h"
#include "devices/whole_write.h"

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
  // close may change errno, which the caller reads for the reason of a failed sync.
  int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

int CreateBeside(const std::string& path, std::string& name) {
  name = HostDirectoryOf(path) + "/.installer-record-XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd >= 0) {
    // mkstemp creates the file with mode 0600, and umask can only be read by setting it, so it is
    // put back at once. A mask of 022 gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  return fd;
}

bool CanReplaceHostFile(const std::string& path, bool tryCreate, std::string& error) {
  struct stat st;
  // lstat does not follow a link, so a link to a directory passes: rename would replace the link
  // itself.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "it is a directory";
    return false;
  }
  if (!tryCreate) {
    if (::access(HostDirectoryOf(path).c_str(), W_OK | X_OK) == 0) return true;
    error = std::string("its directory cannot take a new file: ") + std::strerror(errno);
    return false;
  }
  std::string temporary;
  int fd = CreateBeside(path, temporary);
  if (fd < 0) {
    error = std::string("its directory cannot take a new file: ") + std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(temporary.c_str());
  return true;
}

Replacement ReplaceHostFile(const std::string& path, std::string_view text, std::string& error) {
  std::string temporary;
  int fd = CreateBeside(path, temporary);
  // Kept apart from ok: after the rename the temporary name is gone, and a later failure means
  // kNotOnDisk, not kNone.
  bool renamed = false;
  bool ok = fd >= 0 && WriteWhole(fd, text, WriteRule{}) && SyncDescriptor(fd);
  if (ok) renamed = ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  // The new entry, through the file where the directory cannot be read.
  if (ok) ok = SyncDirectory(HostDirectoryOf(path), fd);
  int failure = errno;
  // A failing close counts only when all went well before, so the first failure's reason is kept.
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok) return Replacement::kWhole;
  if (fd >= 0 && !renamed) ::unlink(temporary.c_str());
  error = std::strerror(failure);
  return renamed ? Replacement::kNotOnDisk : Replacement::kNone;
}

}  // namespace devices
