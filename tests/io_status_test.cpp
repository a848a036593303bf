// The DOS codes for the host's errors, as opens and reads (not writing) and writes, syncs and
// closes (writing) leave them.
#include "devices/io_status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using namespace devices;

// Each row is looked up twice, once as a read or open and once as a write. The two codes differ in
// four rows only: ENOSPC, EFBIG and EDQUOT are access denied when reading and a write error when
// writing, and EIO is a read error or a write error by direction. The last three rows have no
// closer code and give the general failure.
TEST(IOStatusTest, EveryHostErrorOfTheFileServicesHasItsDosCode) {
  struct Case {
    int error;
    // The codes expected with false and with true as the second argument of DosCodeForErrno.
    std::uint16_t reading, writing;
  } cases[] = {
      {ENOENT, kFileNotFound, kFileNotFound},
      {ENOTDIR, kPathNotFound, kPathNotFound},
      {ENAMETOOLONG, kPathNotFound, kPathNotFound},
      {ELOOP, kPathNotFound, kPathNotFound},
      {EMFILE, kTooManyOpenFiles, kTooManyOpenFiles},
      {ENFILE, kTooManyOpenFiles, kTooManyOpenFiles},
      {EACCES, kAccessDenied, kAccessDenied},
      {EPERM, kAccessDenied, kAccessDenied},
      {EEXIST, kAccessDenied, kAccessDenied},
      {EISDIR, kAccessDenied, kAccessDenied},
      {ENOTEMPTY, kAccessDenied, kAccessDenied},
      {EBUSY, kAccessDenied, kAccessDenied},
      {ETXTBSY, kAccessDenied, kAccessDenied},
      {EWOULDBLOCK, kAccessDenied, kAccessDenied},
      {EBADF, kInvalidHandle, kInvalidHandle},
      {ENOMEM, kInsufficientMemory, kInsufficientMemory},
      {ENOSPC, kAccessDenied, kWriteError},
      {EFBIG, kAccessDenied, kWriteError},
      {EDQUOT, kAccessDenied, kWriteError},
      {EIO, kReadError, kWriteError},
      {EROFS, kWriteProtected, kWriteProtected},
      {ENXIO, kDriveNotReady, kDriveNotReady},
      {ENODEV, kDriveNotReady, kDriveNotReady},
      {ENOMEDIUM, kDriveNotReady, kDriveNotReady},
      {EINVAL, kGeneralFailure, kGeneralFailure},
      {EOVERFLOW, kGeneralFailure, kGeneralFailure},
      {ESTALE, kGeneralFailure, kGeneralFailure},
  };
  for (const Case& c : cases) {
    // The host's text for the error and the direction name the failing row; EXPECT lets the
    // remaining rows run.
    EXPECT_EQ(DosCodeForErrno(c.error, false), c.reading) << strerror(c.error) << ", reading";
    EXPECT_EQ(DosCodeForErrno(c.error, true), c.writing) << strerror(c.error) << ", writing";
  }
}

}  // namespace
