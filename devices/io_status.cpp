#include "devices/io_status.h"

#include <cerrno>

namespace devices {

namespace {
std::uint16_t status = 0;
// The host's errno behind the last failure: the one mapped last becomes the reason of the
// status set next.
int mappedErrno = 0, failureErrno = 0;
}  // namespace

std::uint16_t IOResult() {
  std::uint16_t s = status;
  status = 0;
  mappedErrno = 0;
  if (s == 0) failureErrno = 0;  // the operation went well: an older reason is no longer it
  return s;
}

bool IOStatusPending() {
  return status != 0;
}

void SetIOStatus(std::uint16_t s) {
  if (s == 0) return;
  status = s;
  failureErrno = mappedErrno;
  mappedErrno = 0;
}

int FailureErrno() {
  return failureErrno;
}

std::uint16_t DosCodeForErrno(int error, bool writing) {
  mappedErrno = error;
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:  // held by another process
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kInsufficientMemory;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return writing ? kWriteError : kAccessDenied;
    case EIO:
      return writing ? kWriteError : kReadError;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReady;
    default:
      return kGeneralFailure;
  }
}

}  // namespace devices
