// The installation steps, in the order the main sequence runs them.
#pragma once

#include <array>
#include <cstdint>

#include "devices/text.h"

namespace installer {

// What the drive scan finds: from C: up, every drive looked at with its free bytes and
// whether the drive menu offers it (more than 6,000,000 bytes free, at most five), up to the
// first drive that does not exist.
struct ScannedDrive {
  std::uint8_t drive = 0;
  std::int32_t free = 0;
  bool offered = false;
};
struct DriveScan {
  std::array<ScannedDrive, 24> drives{};
  int count = 0;    // drives looked at
  int offered = 0;  // of them offered
};
DriveScan ScanForDrives();

// SourceDir: the program's own path up to and including its last backslash, in upper case.
void FindSourceDir();

// Welcome window, source directory, drive scan and choice, confirmation.
void SelectTargetDrive();
[[noreturn]] void NotEnoughSpace();

// Enters or creates the target directory.
void EnterTargetDir();

// Copies every row of the file table in the progress window.
void CopyInstallFiles();
void CopyFile(const devices::String& sourceName, const devices::String& destName,
              const devices::String& diskName);

// Before the completion: every file copied stands in the target directory held, as it was
// written, and that directory is still \T3; the first file that does not is a write error.
void CheckInstalledFiles();

// The completion window and the closing text on the plain screen.
void ShowCompletion();

}  // namespace installer
