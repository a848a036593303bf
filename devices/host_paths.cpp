/*
 * Answers questions about host paths by asking the file system at each call, keeping no state and
 * opening no file. An identity is device and inode for an existing file, so hard links compare
 * equal, and otherwise the resolved place where it would be made.
 */
#include "devices/host_paths.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace devices {

std::string HostDirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string HostFileIdentity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0)
    return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  // A link to a file not made yet leads where the file will be made.
  std::string at = path;
  // The limit ends a loop of links; readlink fails on a name that is no link, which ends the walk.
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    std::string to(target, static_cast<std::size_t>(n));
    // A relative target counts from the link's own directory: /a/b leading to c gives /a/c.
    at = to[0] == '/' ? to : HostDirectoryOf(at) + "/" + to;
  }
  char* dir = ::realpath(HostDirectoryOf(at).c_str(), nullptr);
  if (dir == nullptr) return "path " + at;
  std::string full = dir;
  ::free(dir);
  // The root is dropped so that /x does not become //x.
  return "path " + (full == "/" ? std::string() : full) + "/" + NameOf(at);
}

// Once the path proves to be a link, dir is set even when the answer is false.
bool PlantedLink(const std::string& path, std::string& dir) {
  struct stat link, parent;
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
  dir = HostDirectoryOf(path);
  if (::stat(dir.c_str(), &parent) != 0) return false;
  bool open = (parent.st_mode & S_ISVTX) && (parent.st_mode & S_IWOTH);
  return open && link.st_uid != ::geteuid() && link.st_uid != parent.st_uid;
}

// Links are followed, so a dangling one counts as missing.
HostKind HostFileKind(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return HostKind::kMissing;
  if (S_ISDIR(st.st_mode)) return HostKind::kDirectory;
  return S_ISREG(st.st_mode) ? HostKind::kFile : HostKind::kOther;
}

bool HostDirectoryWritable(const std::string& dir) {
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace devices
