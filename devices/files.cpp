#include "devices/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "devices/drives.h"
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
  int writeFailure = 0;            // errno of a failed flush, reported at the next write
};

namespace {

File* openFiles = nullptr;

// Buffers of closed files, for the next files opened: a fresh 512 KiB buffer per file would be
// mapped and faulted in page by page every time.
constexpr std::size_t kSpareBuffers = 4;
std::vector<std::unique_ptr<FileBuffer>> spareBuffers;

std::unique_ptr<FileBuffer> TakeBuffer() {
  if (spareBuffers.empty()) return std::make_unique_for_overwrite<FileBuffer>();
  std::unique_ptr<FileBuffer> b = std::move(spareBuffers.back());
  spareBuffers.pop_back();
  return b;
}

void GiveBack(std::unique_ptr<FileBuffer>& b) {
  if (b && spareBuffers.size() < kSpareBuffers) spareBuffers.push_back(std::move(b));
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
  return true;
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

void Open(File& f, const String& path, std::uint32_t recordSize, int flags) {
  if (f.descriptor >= 0) CloseFile(f);
  std::string host;
  if (!ResolveInExistingDirectory(path, host)) return;
  int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetIOStatus(DosCodeForErrno(errno, false));
    return;
  }
  f.descriptor = fd;
  f.recordSize = recordSize == 0 ? 1 : recordSize;
  f.writable = (flags & O_ACCMODE) != O_RDONLY;
  f.position = 0;
  if (!f.buffer) f.buffer = TakeBuffer();
  FileBuffer& b = *f.buffer;
  b.mode = FileBuffer::Mode::kEmpty;
  b.begin = b.end = 0;
  b.writeFailure = 0;
  Link(f);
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

bool IsOpen(const File& file) {
  return file.descriptor >= 0;
}

void OpenFile(File& file, const String& path, std::uint32_t recordSize) {
  int flags = FileMode == 0 ? O_RDONLY : FileMode == 1 ? O_WRONLY : O_RDWR;
  Open(file, path, recordSize, flags);
}

void CreateFile(File& file, const String& path, std::uint32_t recordSize) {
  Open(file, path, recordSize, O_RDWR | O_CREAT | O_TRUNC);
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

std::uint32_t WriteRecords(File& file, const void* data, std::uint32_t count) {
  if (!CheckOpen(file)) return 0;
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
  const char* src = static_cast<const char*>(data);
  std::size_t n = static_cast<std::size_t>(count) * file.recordSize;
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
    return static_cast<std::uint32_t>(done / file.recordSize);
  }
  std::memcpy(b.data + b.end, src, n);
  b.end += n;
  b.mode = FileBuffer::Mode::kWriting;
  file.position += n;
  return count;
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

void CloseAllFiles() {
  while (openFiles) {
    File* f = openFiles;
    CloseFile(*f);
  }
  IOResult();  // the end of the process reads nothing back
}

}  // namespace devices
