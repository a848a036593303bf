#include "devices/io_status.h"

#include <cerrno>

namespace devices {

namespace {
std::uint16_t status = 0;
}

std::uint16_t IOResult() {
  std::uint16_t s = status;
  status = 0;
  return s;
}

bool IOStatusPending() {
  return status != 0;
}

void SetIOStatus(std::uint16_t s) {
  if (s != 0) status = s;
}

std::uint16_t DosCodeForErrno(int error, bool writing) {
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
