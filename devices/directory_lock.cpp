#include "devices/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "devices/drives.h"
#include "devices/io_status.h"

namespace devices {

namespace {

int held = -1;
std::string heldPath;  // the host path the directory was held at

// The process holding a whole-file lock on the file, from the host's table of locks; 0 where
// the table does not say.
int LockHolder(const struct stat& st) {
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, lockedFile;
    fields >> number >> kind >> advisory >> mode >> pid >> lockedFile;
    // "->" marks a process waiting for the lock, not the one holding it.
    if (kind == "FLOCK" && lockedFile == file) return std::atoi(pid.c_str());
  }
  return 0;
}

}  // namespace

void HoldDirectory(const String& path, int& holder) {
  holder = 0;
  ReleaseDirectory();
  std::string host;
  if (!ResolveInExistingDirectory(path, host)) return;
  int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may be written but not read: held for its files, without a lock.
  if (fd < 0) fd = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    struct stat st;
    if (fstat(fd, &st) == 0) holder = LockHolder(st);
    SetIOStatus(DosCodeForErrno(EWOULDBLOCK, true));
    ::close(fd);
    return;
  }
  held = fd;
  heldPath = host;
}

void ReleaseDirectory() {
  if (held >= 0) ::close(held);
  held = -1;
  heldPath.clear();
}

int HeldDirectoryAt(const std::string& hostDir) {
  return held >= 0 && hostDir == heldPath ? held : -1;
}

bool HeldDirectoryInPlace() {
  struct stat mine, there;
  return held >= 0 && fstat(held, &mine) == 0 && stat(heldPath.c_str(), &there) == 0 &&
         mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

}  // namespace devices
