#include "devices/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "devices/directory_lock.h"
#include "devices/drives.h"
#include "devices/host_sync.h"
#include "devices/io_status.h"

namespace devices {

std::uint8_t FileMode = 2;

// What an open file holds in memory: bytes read ahead, or bytes not yet written.
struct FileBuffer {
  static constexpr std::size_t kSize = 512 * 1024;
  // Page-aligned like the host's own pages: the kernel copies between mutually misaligned
  // buffers at half the speed.
  alignas(4096) char data[kSize];
  enum class Mode { kEmpty, kReading, kWriting } mode = Mode::kEmpty;
  std::size_t begin = 0, end = 0;  // valid bytes (reading) or pending bytes (writing)
  // errno of a failed flush or writeback, reported at every later write, sync and close: the
  // host tells a writeback failure only once, so it must not be dropped on the way.
  int writeFailure = 0;
  bool noKernelCopy = false;  // the host refused to copy into this file in its kernel
  bool noWriteback = false;   // the host cannot start writeback for this file
};

namespace {

File* openFiles = nullptr;

// Buffers of closed files, for the next files opened: a fresh 512 KiB buffer per file would be
// mapped and faulted in page by page every time. Kept without allocating, so that giving one
// back never fails.
constexpr std::size_t kSpareBuffers = 4;
std::array<std::unique_ptr<FileBuffer>, kSpareBuffers> spareBuffers;
std::size_t spareCount = 0;

// Null when the host has no memory for one.
std::unique_ptr<FileBuffer> TakeBuffer() {
  if (spareCount == 0) return std::unique_ptr<FileBuffer>(new (std::nothrow) FileBuffer);
  return std::move(spareBuffers[--spareCount]);
}

void GiveBack(std::unique_ptr<FileBuffer>& b) {
  if (b && spareCount < kSpareBuffers) spareBuffers[spareCount++] = std::move(b);
  b.reset();
}

void Link(File& f) {
  f.nextOpen = openFiles;
  openFiles = &f;
}

void Unlink(File& f) {
  for (File** p = &openFiles; *p; p = &(*p)->nextOpen) {
    if (*p == &f) {
      *p = f.nextOpen;
      break;
    }
  }
  f.nextOpen = nullptr;
}

// Every few MiB written, the host is asked to start writing them to the disk, and the step
// before is waited for: no more than two steps of a file sit in the page cache, so the bars
// follow the disk and the final sync has little left to do, however slow the disk.
constexpr std::uint64_t kWritebackStep = 4u << 20;

bool SyncRange(File& f, std::uint64_t from, std::uint64_t length, unsigned flags) {
  while (::sync_file_range(f.descriptor, static_cast<off_t>(from), static_cast<off_t>(length),
                           flags) != 0) {
    if (errno == EINTR) continue;
    if (SyncUnsupported(errno)) {
      f.buffer->noWriteback = true;
      return true;
    }
    if (!f.buffer->writeFailure) f.buffer->writeFailure = errno;
    return false;
  }
  return true;
}

// False (with the file's write failure set) when the disk failed to store what was written.
bool StartWriteback(File& f) {
  if (f.buffer->writeFailure) return false;
  if (f.position < f.writebackAt) f.writebackAt = f.position;  // after a seek back
  if (f.buffer->noWriteback || f.position < f.writebackAt + kWritebackStep) return true;
  if (!SyncRange(f, f.writebackAt, f.position - f.writebackAt, SYNC_FILE_RANGE_WRITE)) return false;
  if (f.writebackAt > 0 &&
      !SyncRange(f, 0, f.writebackAt,
                 SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER))
    return false;
  f.writebackAt = f.position;
  return true;
}

// Writes out pending bytes; false (with the errno kept) when the host refused some.
bool Flush(File& f) {
  FileBuffer& b = *f.buffer;
  if (b.mode != FileBuffer::Mode::kWriting) return true;
  while (b.begin < b.end) {
    ssize_t n = ::write(f.descriptor, b.data + b.begin, b.end - b.begin);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      b.writeFailure = n < 0 ? errno : ENOSPC;
      b.begin = b.end = 0;
      b.mode = FileBuffer::Mode::kEmpty;
      return false;
    }
    b.begin += static_cast<std::size_t>(n);
  }
  b.begin = b.end = 0;
  b.mode = FileBuffer::Mode::kEmpty;
  return StartWriteback(f);
}

// Drops read-ahead so that the host's position is the file's position again.
void DropReadAhead(File& f) {
  FileBuffer& b = *f.buffer;
  if (b.mode == FileBuffer::Mode::kReading) {
    ::lseek(f.descriptor, static_cast<off_t>(f.position), SEEK_SET);
    b.begin = b.end = 0;
    b.mode = FileBuffer::Mode::kEmpty;
  }
}

bool CheckOpen(const File& f) {
  if (f.descriptor >= 0) return true;
  SetIOStatus(kFileNotOpen);
  return false;
}

std::uint16_t ReadFailure(int error) {
  std::uint16_t code = DosCodeForErrno(error, false);
  return code >= kWriteProtected ? code : kReadError;
}

// Reads up to n bytes at the file's position; -1 with errno on failure.
long long ReadBytes(File& f, char* out, std::size_t n) {
  FileBuffer& b = *f.buffer;
  if (b.mode == FileBuffer::Mode::kWriting && !Flush(f)) {
    errno = b.writeFailure;
    return -1;
  }
  std::size_t done = 0;
  while (done < n) {
    if (b.mode == FileBuffer::Mode::kReading && b.begin < b.end) {
      std::size_t take = std::min(n - done, b.end - b.begin);
      std::memcpy(out + done, b.data + b.begin, take);
      b.begin += take;
      done += take;
      continue;
    }
    ssize_t got;
    if (n - done >= FileBuffer::kSize) {
      got = ::read(f.descriptor, out + done, n - done);
      if (got > 0) done += static_cast<std::size_t>(got);
    } else {
      got = ::read(f.descriptor, b.data, FileBuffer::kSize);
      b.mode = FileBuffer::Mode::kReading;
      b.begin = 0;
      b.end = got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return done > 0 ? static_cast<long long>(done) : -1;
    if (got == 0) break;
  }
  return static_cast<long long>(done);
}

// Takes a host descriptor as the open file; false (the descriptor closed, the status set) when
// there is no memory for its buffer.
bool Attach(File& f, int fd, std::uint32_t recordSize, bool writable) {
  if (!f.buffer) f.buffer = TakeBuffer();
  if (!f.buffer) {
    ::close(fd);
    SetIOStatus(DosCodeForErrno(ENOMEM, writable));
    return false;
  }
  f.descriptor = fd;
  f.recordSize = recordSize == 0 ? 1 : recordSize;
  f.writable = writable;
  f.position = 0;
  f.writebackAt = 0;
  f.directory.clear();
  FileBuffer& b = *f.buffer;
  b.mode = FileBuffer::Mode::kEmpty;
  b.begin = b.end = 0;
  b.writeFailure = 0;
  b.noKernelCopy = false;
  b.noWriteback = false;
  Link(f);
  return true;
}

// Opens a host file that was regular when looked at. O_NONBLOCK keeps a FIFO put there since
// the look from blocking the open; the second look catches it ('notRegular', -1).
int OpenRegular(int dir, const char* name, int flags, bool& notRegular) {
  notRegular = false;
  int fd = ::openat(dir, name, flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    notRegular = true;
    errno = EACCES;
    return -1;
  }
  return fd;
}

// Closes the file if open, then finds the host file of the path and its type; false with the
// status set when there is none. Links on the way and at the name are followed, as cp follows
// them; the type is looked at first so that no FIFO or device is ever opened.
bool LookUpToOpen(File& f, const String& path, std::string& host, struct stat& st) {
  if (f.descriptor >= 0) CloseFile(f);
  if (!ResolveInExistingDirectory(path, host)) return false;
  if (stat(host.c_str(), &st) == 0) return true;
  SetIOStatus(DosCodeForErrno(errno, false));
  return false;
}

void Open(File& f, const String& path, std::uint32_t recordSize, int flags) {
  std::string host;
  struct stat st;
  if (!LookUpToOpen(f, path, host, st)) return;
  int fd = -1;
  bool writable = (flags & O_ACCMODE) != O_RDONLY;
  bool notRegular = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
  if (S_ISREG(st.st_mode)) {
    fd = OpenRegular(AT_FDCWD, host.c_str(), flags, notRegular);
  } else if (S_ISDIR(st.st_mode)) {
    fd = ::open(host.c_str(), flags | O_DIRECTORY | O_CLOEXEC);  // read-only opens, unreadable
  }
  if (notRegular) {
    // A path-only descriptor: fstat and close work, reads and writes fail.
    fd = ::open(host.c_str(), O_PATH | O_CLOEXEC);
    writable = false;
  }
  if (fd < 0) {
    SetIOStatus(DosCodeForErrno(errno, false));
    return;
  }
  Attach(f, fd, recordSize, writable);
}

// The directory and the last name of a path whose directories exist.
bool SplitHost(const String& path, std::string& dir, std::string& name) {
  std::string host;
  if (!ResolveInExistingDirectory(path, host)) return false;
  std::size_t slash = host.rfind('/');
  dir = slash == 0 ? "/" : host.substr(0, slash);
  name = host.substr(slash + 1);
  return true;
}

// Gives the descriptor of the file at 'name' in 'dir' for replacing, or -1 with errno.
int OpenForReplacing(int dir, const char* name) {
  // A few rounds, in case another program changes the name between the look and the open.
  for (int round = 0; round < 4; ++round) {
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return -1;
      int fd = ::openat(dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0 || errno != EEXIST) return fd;
      continue;
    }
    // A link, or a file with another name elsewhere: writing would change what the other
    // name shows, so the name gets a file of its own.
    if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)) {
      if (unlinkat(dir, name, 0) != 0 && errno != ENOENT) return -1;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      errno = EACCES;
      return -1;
    }
    bool notRegular;
    int fd = OpenRegular(dir, name, O_RDWR | O_NOFOLLOW, notRegular);
    if (fd < 0) {
      if (errno != ELOOP) return -1;
      continue;
    }
    // A second name made between the look and the open shows on the open file: replaced as
    // well. One made after this look still races; only a new file per copy would close that.
    if (fstat(fd, &st) != 0) {
      int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    if (st.st_nlink <= 1) return fd;
    ::close(fd);
    if (unlinkat(dir, name, 0) != 0 && errno != ENOENT) return -1;
  }
  errno = EBUSY;
  return -1;
}

}  // namespace

File::File() = default;

File::~File() {
  if (descriptor >= 0) {
    if (buffer) Flush(*this);
    ::close(descriptor);
    Unlink(*this);
  }
  GiveBack(buffer);
}

void OpenFile(File& file, const String& path, std::uint32_t recordSize) {
  int flags = FileMode == 0 ? O_RDONLY : FileMode == 1 ? O_WRONLY : O_RDWR;
  try {
    Open(file, path, recordSize, flags);
  } catch (const std::bad_alloc&) {
    SetIOStatus(DosCodeForErrno(ENOMEM, false));
  }
}

namespace {

// The opens, whose look-ups need memory of the host's (the public ones fail where it has none).
void OpenToRead(File& file, const String& path, std::uint32_t recordSize) {
  std::string host;
  struct stat st;
  if (!LookUpToOpen(file, path, host, st)) return;
  bool notRegular = !S_ISREG(st.st_mode);
  int fd = notRegular ? -1 : OpenRegular(AT_FDCWD, host.c_str(), O_RDONLY, notRegular);
  if (fd < 0) {
    SetIOStatus(notRegular ? kAccessDenied : DosCodeForErrno(errno, false));
    return;
  }
  Attach(file, fd, recordSize, false);
}

void OpenReplacing(File& file, const String& path, std::uint32_t recordSize) {
  if (file.descriptor >= 0) CloseFile(file);
  std::string dir, name;
  if (!SplitHost(path, dir, name)) return;
  int held = HeldDirectoryAt(dir);
  int dirFd = held >= 0 ? held : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int fd = dirFd < 0 ? -1 : OpenForReplacing(dirFd, name.c_str());
  int error = errno;
  if (dirFd >= 0 && dirFd != held) ::close(dirFd);
  if (fd < 0) {
    SetIOStatus(DosCodeForErrno(error, false));
    return;
  }
  if (Attach(file, fd, recordSize, true)) file.directory = std::move(dir);
}

}  // namespace

void OpenFileToRead(File& file, const String& path, std::uint32_t recordSize) {
  try {
    OpenToRead(file, path, recordSize);
  } catch (const std::bad_alloc&) {
    SetIOStatus(DosCodeForErrno(ENOMEM, false));
  }
}

void OpenToReplace(File& file, const String& path, std::uint32_t recordSize) {
  try {
    OpenReplacing(file, path, recordSize);
  } catch (const std::bad_alloc&) {
    SetIOStatus(DosCodeForErrno(ENOMEM, true));
  }
}

void CreateFile(File& file, const String& path, std::uint32_t recordSize) {
  OpenToReplace(file, path, recordSize);
  if (file.descriptor >= 0) TruncateFile(file);
}

void TruncateFile(File& file) {
  if (!CheckOpen(file)) return;
  FileBuffer& b = *file.buffer;
  b.begin = b.end = 0;
  b.mode = FileBuffer::Mode::kEmpty;
  b.writeFailure = 0;
  file.position = file.writebackAt = 0;
  // A file that is empty already is not cut: ext4 takes a cut to nothing for a file being
  // replaced and writes all of it out when it is closed, and the copy then waits for the disk.
  struct stat st;
  bool empty = fstat(file.descriptor, &st) == 0 && st.st_size == 0;
  if ((!empty && ::ftruncate(file.descriptor, 0) != 0) || ::lseek(file.descriptor, 0, SEEK_SET) < 0)
    SetIOStatus(DosCodeForErrno(errno, true));
}

FileIdentity IdentityOf(const File& file) {
  struct stat st;
  if (file.descriptor < 0 || fstat(file.descriptor, &st) != 0) return FileIdentity{};
  int held = ::fcntl(file.descriptor, F_DUPFD_CLOEXEC, 0);
  if (held < 0) return FileIdentity{};
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      held};
}

void ForgetIdentity(FileIdentity& id) {
  if (id.held >= 0) ::close(id.held);
  id = FileIdentity{};
}

bool StandsInHeldDirectory(const String& path, const FileIdentity& id) {
  std::string dir, name;
  bool found;
  try {
    found = SplitHost(path, dir, name);
  } catch (const std::bad_alloc&) {
    found = false;
  }
  IOResult();
  int held = found ? HeldDirectoryAt(dir) : -1;
  struct stat st;
  return id.held >= 0 && held >= 0 && HeldDirectoryInPlace() &&
         fstatat(held, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_dev) == id.device &&
         static_cast<std::uint64_t>(st.st_ino) == id.inode;
}

bool SameFile(const File& a, const File& b) {
  struct stat sa, sb;
  return a.descriptor >= 0 && b.descriptor >= 0 && fstat(a.descriptor, &sa) == 0 &&
         fstat(b.descriptor, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void ReadRecord(File& file, void* record) {
  if (!CheckOpen(file)) return;
  long long got = ReadBytes(file, static_cast<char*>(record), file.recordSize);
  if (got < 0) {
    SetIOStatus(ReadFailure(errno));
    return;
  }
  file.position += static_cast<std::uint64_t>(got);
  if (got != file.recordSize) SetIOStatus(kReadError);
}

std::uint32_t ReadRecords(File& file, void* buffer, std::uint32_t count) {
  if (!CheckOpen(file)) return 0;
  std::size_t want = static_cast<std::size_t>(count) * file.recordSize;
  long long got = ReadBytes(file, static_cast<char*>(buffer), want);
  if (got < 0) {
    SetIOStatus(ReadFailure(errno));
    return 0;
  }
  file.position += static_cast<std::uint64_t>(got);
  return static_cast<std::uint32_t>(static_cast<std::size_t>(got) / file.recordSize);
}

namespace {
// Writes n bytes at the file's position: the number written (fewer on a full disk, with no
// failure; 0 and a failure when the host refused at once).
std::size_t WriteBytes(File& file, const char* src, std::size_t n) {
  if (!file.writable) {
    SetIOStatus(kAccessDenied);
    return 0;
  }
  FileBuffer& b = *file.buffer;
  if (b.writeFailure) {
    SetIOStatus(DosCodeForErrno(b.writeFailure, true));
    return 0;
  }
  DropReadAhead(file);
  if (b.end + n > FileBuffer::kSize && !Flush(file)) {
    SetIOStatus(DosCodeForErrno(b.writeFailure, true));
    return 0;
  }
  if (n >= FileBuffer::kSize) {
    std::size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(file.descriptor, src + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w < 0 && done == 0) SetIOStatus(DosCodeForErrno(errno, true));
        break;
      }
      done += static_cast<std::size_t>(w);
    }
    file.position += done;
    if (!StartWriteback(file)) SetIOStatus(DosCodeForErrno(b.writeFailure, true));
    return done;
  }
  std::memcpy(b.data + b.end, src, n);
  b.end += n;
  b.mode = FileBuffer::Mode::kWriting;
  file.position += n;
  return n;
}
}  // namespace

std::uint32_t WriteRecords(File& file, const void* data, std::uint32_t count) {
  if (!CheckOpen(file)) return 0;
  std::size_t n = static_cast<std::size_t>(count) * file.recordSize;
  std::size_t done = WriteBytes(file, static_cast<const char*>(data), n);
  return static_cast<std::uint32_t>(done / file.recordSize);
}

namespace {

// What the host says when it will not copy between two files in its kernel at all. Any other
// failure may be the disk's and may carry a failed writeback of the destination, which the
// host tells only once: it fails the destination's writing, unless reading the same bytes
// from the source fails first (then the source is the one that failed).
bool KernelRefuses(int error) {
  switch (error) {
    case EXDEV:
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
    case EPERM:
    case ETXTBSY:
    case EBADF:
      return true;
    default:
      return false;
  }
}

// Moves bytes from the source's position to the destination's inside the host's kernel, up to
// 'want'; the number moved. Stops early at the source's end, and where the kernel refuses or
// fails (for the caller to go on through read and write; 'failure' is the errno of a failure
// that was no refusal).
std::uint64_t KernelCopy(File& from, File& to, std::uint64_t want, bool& atEnd, int& failure) {
  atEnd = false;
  FileBuffer& out = *to.buffer;
  if (out.noKernelCopy || from.buffer->mode == FileBuffer::Mode::kWriting) return 0;
  if (out.writeFailure || !Flush(to)) return 0;  // the write path reports it
  DropReadAhead(to);
  std::uint64_t done = 0;
  while (done < want) {
    std::size_t step = static_cast<std::size_t>(want - done);
    ssize_t n = ::copy_file_range(from.descriptor, nullptr, to.descriptor, nullptr, step, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (KernelRefuses(errno))
        out.noKernelCopy = true;
      else
        failure = errno;
      break;
    }
    if (n == 0) {
      // The end, or a file whose size the kernel does not copy by (0 before the size).
      struct stat st;
      atEnd = fstat(from.descriptor, &st) == 0 &&
              static_cast<std::uint64_t>(st.st_size) <= from.position;
      if (!atEnd) out.noKernelCopy = true;
      break;
    }
    done += static_cast<std::uint64_t>(n);
    from.position += static_cast<std::uint64_t>(n);
    to.position += static_cast<std::uint64_t>(n);
    if (!StartWriteback(to)) break;
  }
  return done;
}

// Up to want bytes of what the source holds read ahead, written to the destination; false when
// the destination stored less.
bool CopyReadAhead(File& from, File& to, std::uint64_t want, std::uint64_t& read,
                   std::uint64_t& written) {
  FileBuffer& ahead = *from.buffer;
  if (ahead.mode != FileBuffer::Mode::kReading || ahead.begin >= ahead.end) return true;
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(want, ahead.end - ahead.begin));
  std::size_t put = WriteBytes(to, ahead.data + ahead.begin, n);
  ahead.begin += n;
  from.position += n;
  read = n;
  written = put;
  return put == n;
}

}  // namespace

CopyCount CopyRecords(File& from, File& to, std::uint32_t count) {
  CopyCount c;
  if (!CheckOpen(from)) {
    c.readFailed = true;
    return c;
  }
  if (!CheckOpen(to)) return c;
  if (!to.writable) {
    SetIOStatus(kAccessDenied);
    return c;
  }
  const std::uint64_t want = static_cast<std::uint64_t>(count) * from.recordSize;
  std::uint64_t read = 0, written = 0;
  bool stop = false;  // the source has ended, or a write failed or stored less
  int kernelFailure = 0;

  // What the source holds read ahead goes first, then the kernel moves the rest.
  stop = !CopyReadAhead(from, to, want, read, written);
  if (!stop && read < want) {
    if (from.buffer->mode == FileBuffer::Mode::kReading) DropReadAhead(from);
    std::uint64_t moved = KernelCopy(from, to, want - read, stop, kernelFailure);
    read += moved;
    written += moved;
  }

  // The rest through read and write: where the kernel refused, and after a failure in the
  // kernel, so that a failing read is told from a failing write.
  char chunk[16384];
  while (!stop && read < want) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, want - read));
    long long got = ReadBytes(from, chunk, n);
    if (got < 0) {
      SetIOStatus(ReadFailure(errno));
      c.readFailed = true;
      break;
    }
    from.position += static_cast<std::uint64_t>(got);
    read += static_cast<std::uint64_t>(got);
    // The source reads: what failed in the kernel was the destination.
    if (kernelFailure && !to.buffer->writeFailure) to.buffer->writeFailure = kernelFailure;
    kernelFailure = 0;
    std::size_t put = got > 0 ? WriteBytes(to, chunk, static_cast<std::size_t>(got)) : 0;
    written += put;
    if (put < static_cast<std::size_t>(got)) break;
    if (static_cast<std::size_t>(got) < n) break;  // the end of the source
  }
  // A failure found after the last bytes were moved (their writeback, say) is still the copy's.
  if (!c.readFailed && to.buffer->writeFailure)
    SetIOStatus(DosCodeForErrno(to.buffer->writeFailure, true));
  c.read = static_cast<std::uint32_t>(read / from.recordSize);
  c.written = static_cast<std::uint32_t>(written / to.recordSize);
  return c;
}

void SeekRecord(File& file, std::uint32_t record) {
  if (!CheckOpen(file)) return;
  if (!Flush(file)) {
    SetIOStatus(DosCodeForErrno(file.buffer->writeFailure, true));
    return;
  }
  file.buffer->begin = file.buffer->end = 0;
  file.buffer->mode = FileBuffer::Mode::kEmpty;
  file.position = static_cast<std::uint64_t>(record) * file.recordSize;
  if (::lseek(file.descriptor, static_cast<off_t>(file.position), SEEK_SET) < 0)
    SetIOStatus(DosCodeForErrno(errno, false));
}

namespace {
// Size in bytes, counting bytes not yet written; -1 on failure.
long long SizeInBytes(File& f) {
  struct stat st;
  if (fstat(f.descriptor, &st) != 0) return -1;
  long long size = st.st_size;
  if (f.buffer->mode == FileBuffer::Mode::kWriting)
    size = std::max<long long>(size, static_cast<long long>(f.position));
  return size;
}
}  // namespace

bool AtEndOfFile(File& file) {
  if (!CheckOpen(file)) return false;
  long long size = SizeInBytes(file);
  if (size < 0) {
    SetIOStatus(ReadFailure(errno));
    return false;
  }
  return static_cast<long long>(file.position) >= size;
}

std::int64_t FileSize(File& file) {
  if (!CheckOpen(file)) return 0;
  long long size = SizeInBytes(file);
  if (size < 0) {
    SetIOStatus(ReadFailure(errno));
    return 0;
  }
  return size / file.recordSize;
}

namespace {
// The file's entry in its directory on the disk: through the directory held where the file was
// made there (unless that one is open for its path only), else by the directory's path.
bool SyncEntry(const File& file) {
  int held = HeldDirectoryAt(file.directory);
  if (held >= 0) {
    if (SyncDescriptor(held)) return true;
    if (errno != EBADF) return false;
  }
  return SyncDirectory(file.directory, file.descriptor);
}
}  // namespace

void SyncFile(File& file) {
  if (!CheckOpen(file)) return;
  if (!Flush(file) || file.buffer->writeFailure) {
    SetIOStatus(DosCodeForErrno(file.buffer->writeFailure, true));
    return;
  }
  if (!SyncDescriptor(file.descriptor) || (!file.directory.empty() && !SyncEntry(file)))
    SetIOStatus(DosCodeForErrno(errno, true));
}

void FlushFile(File& file) {
  if (!CheckOpen(file)) return;
  if (!Flush(file) || file.buffer->writeFailure)
    SetIOStatus(DosCodeForErrno(file.buffer->writeFailure, true));
}

void CloseFile(File& file) {
  if (!CheckOpen(file)) return;
  bool flushed = Flush(file);
  int failure = file.buffer->writeFailure;
  int rc = ::close(file.descriptor);
  int closeErrno = errno;
  file.descriptor = -1;
  Unlink(file);
  GiveBack(file.buffer);
  if (!flushed || failure)
    SetIOStatus(DosCodeForErrno(failure ? failure : ENOSPC, true));
  else if (rc != 0)
    SetIOStatus(DosCodeForErrno(closeErrno, file.writable));
}

bool ReserveFileBuffers(int count) {
  while (spareCount < kSpareBuffers && static_cast<int>(spareCount) < count) {
    std::unique_ptr<FileBuffer> b(new (std::nothrow) FileBuffer);
    if (!b) return false;
    spareBuffers[spareCount++] = std::move(b);
  }
  return true;
}

void CloseAllFiles() {
  while (openFiles) {
    File* f = openFiles;
    CloseFile(*f);
  }
  IOResult();  // the end of the process reads nothing back
}

void ResetFiles() {
  CloseAllFiles();
  FileMode = 2;
}

}  // namespace devices
