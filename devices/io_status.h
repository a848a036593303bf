// The process-wide I/O status of file and directory operations, in DOS terms.
#pragma once

#include <cstdint>

namespace devices {

inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInsufficientMemory = 8;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kReadError = 100;
inline constexpr std::uint16_t kWriteError = 101;
inline constexpr std::uint16_t kFileNotOpen = 103;
inline constexpr std::uint16_t kWriteProtected = 150;
inline constexpr std::uint16_t kDriveNotReady = 152;
inline constexpr std::uint16_t kGeneralFailure = 162;

// Returns the last failure (0 for none) and resets it.
std::uint16_t IOResult();

// True while a failure is unread.
bool IOStatusPending();

// Records a failure; it stays until read (a later failure replaces it).
void SetIOStatus(std::uint16_t status);

// The host's errno behind the last failure set (0 when it came from no host call); it stays
// after the status is read, for the report that follows, until a status of 0 is read.
int FailureErrno();

// The DOS code for a host errno; 'writing' turns ENOSPC, EFBIG and EIO into a write error.
std::uint16_t DosCodeForErrno(int error, bool writing);

}  // namespace devices
