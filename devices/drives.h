// DOS drives on host directories: the drive map, current drive and directories, free space,
// change and make directory, and turning DOS paths into host paths confined to their drive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "devices/text.h"

namespace devices {

struct DriveEntry {
  std::string hostDirectory;         // empty: the letter does not exist
  std::optional<std::int64_t> free;  // reported free bytes instead of the host's figure
  String currentDir;                 // DOS path below the root, without drive, e.g. "\T3"
};

struct DriveTable {
  std::array<DriveEntry, 27> drives{};  // index 1 = A: ... 26 = Z:
  std::uint8_t current = 0;             // current drive number
  String programPath;                   // the program's own file as a DOS path
};

extern DriveTable Drives;

// Sets up the map from DOS_DRIVES and DOS_FREE (null when unset), the program's host file and
// the host's working directory. On a malformed entry or a program outside every drive, gives
// false with the message in 'error'.
bool ConfigureDrives(const char* dosDrives, const char* dosFree, const std::string& programFile,
                     const std::string& workingDir, std::string& error);

// Free bytes of drive n (0 current, 1 A:, 3 C:), capped at 2,147,483,647; -1 for an invalid
// or unreadable drive.
std::int32_t DiskFree(std::uint8_t drive);

// Changes directory; a leading "X:" selects drive X first (an invalid drive fails and
// changes nothing; the drive stays selected when the directory change fails).
void ChangeDir(const String& path);
void MakeDir(const String& path);

// The current directory of the current drive as a full DOS path, e.g. "C:\T3". For the tests,
// which check where the program stays; its host path is ResolvePath's.
String CurrentDirectory();

// The program's own file as a full DOS path, e.g. "A:\INSTALLER".
String ProgramPath();

// A DOS path resolved to a host path inside its drive's directory. Each existing name is
// matched exactly first, then without regard to case; the missing rest is kept as given.
// Fails with an I/O status code only for a drive that does not exist (15 invalid drive); a
// missing directory on the way shows in parentExists.
struct Resolved {
  std::uint16_t failure = 0;
  std::string hostPath;
  bool parentExists = false;  // every directory on the way exists
};
Resolved ResolvePath(const String& dosPath);

// The host path of a DOS path whose directories all exist (the last name may be missing);
// false, with the I/O status left, when the drive or a directory on the way is missing.
bool ResolveInExistingDirectory(const String& dosPath, std::string& hostPath);

}  // namespace devices
