// Putting host files and directory entries on the disk, and telling a disk's failure from a
// file system that cannot sync at all.
#pragma once

#include <string>
#include <string_view>

namespace devices {

// What the host says when it cannot sync this file at all (no failure of the disk).
bool SyncUnsupported(int error);

// fsync, again after a signal; true where the file system cannot sync. False with errno set
// when the disk failed.
bool SyncDescriptor(int fd);

// Puts the entries of the host directory 'dir' on the disk. A directory that may be written
// but not read cannot be opened for its fsync: then the whole file system is synced through
// 'inside', a descriptor open on it (-1: none). False with errno set when that fails too.
bool SyncDirectory(const std::string& dir, int inside);

// A new file beside 'path', in its directory, open for writing with the mode the umask leaves;
// its name in 'name'. -1 with errno where the directory cannot take one.
int CreateBeside(const std::string& path, std::string& name);

// Whether 'path' can ever be replaced: no directory, and its directory takes a new file. False
// with the reason in 'error'.
// With 'tryCreate' a file is made beside it and removed again; without, the directory's
// permissions alone are asked (a dry run writes nothing).
bool CanReplaceHostFile(const std::string& path, bool tryCreate, std::string& error);

enum class Replacement {
  kWhole,      // the new text stands under 'path', on the disk
  kNotOnDisk,  // it stands under 'path', but the disk did not confirm the directory's entry
  kNone,       // not written: 'path' is as it was
};

// Replaces the host file 'path' with 'text' whole or not at all: written under a new name
// beside it, on the disk, renamed over it, the directory's entry on the disk. Short of the whole,
// the host's reason in 'error'; a failure before the rename leaves 'path' as it was.
Replacement ReplaceHostFile(const std::string& path, std::string_view text, std::string& error);

}  // namespace devices
