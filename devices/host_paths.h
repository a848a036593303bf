// What a host path names, for the checks at start: whether two paths lead to one file, and
// whether a symbolic link may be followed where another user could have planted it.
#pragma once

#include <string>

namespace devices {

// The directory part of a host path: "." where it has none, "/" for a file at the root.
std::string HostDirectoryOf(const std::string& path);

// What 'path' names: "file DEV:INO" where it leads to a file, else "path /full/path" for the
// file it would create (its directory resolved, dangling links followed), so that two paths of
// one file give the same text whether the file exists or not.
std::string HostFileIdentity(const std::string& path);

// Whether 'path' ends in a symbolic link that must not be followed: one in a sticky,
// world-writable directory (/tmp) owned neither by this process's user nor by the directory's
// owner, as the kernel's protected_symlinks rule has it. 'dir' is then that directory.
bool PlantedLink(const std::string& path, std::string& dir);

// What is at a host path (links followed).
enum class HostKind { kMissing, kDirectory, kFile, kOther };
HostKind HostFileKind(const std::string& path);

// Whether a new entry can be made in the host directory; false with errno set.
bool HostDirectoryWritable(const std::string& dir);

}  // namespace devices
