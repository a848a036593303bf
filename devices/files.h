// Files with a record size fixed at opening, positions counted in records, buffered host I/O.
// Every failure leaves an I/O status (io_status.h) instead of stopping the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devices/text.h"

namespace devices {

// The mode in which existing files are opened: 2 read and write (the default), 0 read only.
extern std::uint8_t FileMode;

struct FileBuffer;  // the platform's own buffer of an open file

struct File {
  int descriptor = -1;
  std::uint32_t recordSize = 128;
  bool writable = false;
  std::uint64_t position = 0;     // in bytes
  std::uint64_t writebackAt = 0;  // bytes up to here have been handed to the disk's writeback
  std::string directory;          // host directory of a file made here, synced with it
  std::unique_ptr<FileBuffer> buffer;
  File* nextOpen = nullptr;  // chain of open files, closed when the process ends

  File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes a file still open
};

// Opens an existing file in FileMode; an open file is closed first, so reopening rewinds.
// Links are followed. A FIFO, device or socket is never opened on the host (that can block
// or have side effects): it gives a handle that cannot be read or written.
void OpenFile(File& file, const String& path, std::uint32_t recordSize);
// Opens an existing regular file read-only, whatever FileMode says. Anything else (a
// directory, FIFO, device) fails as access denied without being opened.
void OpenFileToRead(File& file, const String& path, std::uint32_t recordSize);
// Files in the directory held (directory_lock.h) are made relative to its descriptor, so they
// go into the directory entered even when its path names another by now.
// Creates a file, or truncates an existing one, for reading and writing. The program itself
// replaces files with OpenToReplace; this one is for the tests' fixtures.
void CreateFile(File& file, const String& path, std::uint32_t recordSize);
// CreateFile without the truncation, so that the caller can look before it cuts: an existing
// regular file opens as it is. A link at the name itself is never written through: it is
// removed and a new file is made in its place. Any other kind of file there (a directory,
// FIFO, device) fails as access denied and is not opened.
void OpenToReplace(File& file, const String& path, std::uint32_t recordSize);
// Cuts an open file to length 0 and rewinds it.
void TruncateFile(File& file);
// True when both are open on the same host file (device and inode).
bool SameFile(const File& a, const File& b);
// Which host file an open file is. It holds the host file open (a descriptor of its own), so
// that its inode is not given to a file made after it is removed.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  int held = -1;
};
// The identity of an open file; none (-1 held) when it is not open or the host has no
// descriptor left.
FileIdentity IdentityOf(const File& file);
// Lets go of the host file.
void ForgetIdentity(FileIdentity& id);
// Whether the DOS path names, in the directory held (directory_lock.h), the host file 'id',
// and that directory is still the one at its path. False for a path outside the directory
// held; a failure to resolve the path leaves no status.
bool StandsInHeldDirectory(const String& path, const FileIdentity& id);
// Puts the file's data on the disk, and for a file made by CreateFile or OpenToReplace also
// its entry in its directory; fails as a write error when the disk refuses.
void SyncFile(File& file);
// Writes out the bytes the file holds in its buffer, so that the host file has every byte
// written; fails as a write error when the host refuses them.
void FlushFile(File& file);
// Reads exactly one record; a short read fails with a read error.
void ReadRecord(File& file, void* record);
// Reads up to count records; the number of whole records read (short is no failure).
std::uint32_t ReadRecords(File& file, void* buffer, std::uint32_t count);
// Writes up to count records; the number written (a full disk gives fewer, no failure).
std::uint32_t WriteRecords(File& file, const void* buffer, std::uint32_t count);
// What CopyRecords did: the records taken from the source and those stored in the destination.
struct CopyCount {
  std::uint32_t read = 0;
  std::uint32_t written = 0;
  bool readFailed = false;  // the I/O status left is the source's, not the destination's
};
// Copies up to count records of the source's size from the source's position to the
// destination's, as ReadRecords into a buffer and WriteRecords of what was read would, the
// bytes moved inside the host's kernel where it can. Fewer read: the source has ended. Fewer
// written than read: the disk is full. A failure leaves the status the failing read or write
// would have left, and stops the copy there.
CopyCount CopyRecords(File& from, File& to, std::uint32_t count);
// Moves to record n.
void SeekRecord(File& file, std::uint32_t record);
// True when the position is at or past the size; false (and a failure) when not open.
bool AtEndOfFile(File& file);
// The size in whole records; 0 (and a failure) when not open.
std::int64_t FileSize(File& file);
void CloseFile(File& file);

// Makes the buffers of 'count' files (at most four) before they are opened, so that opening
// them needs no memory later; false where the host has none to give.
bool ReserveFileBuffers(int count);

// Closes every open file, as the end of the process does.
void CloseAllFiles();
// No file open and FileMode 2, as at start.
void ResetFiles();

}  // namespace devices
