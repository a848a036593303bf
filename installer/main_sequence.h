// The installer's spine: start-up order, the steps, the globals, the ways out. The file table
// is the product's (product.h).
#pragma once

#include <cstdint>

#include "devices/text.h"
#include "installer/product.h"

namespace installer {

inline constexpr std::int16_t WelcomeWindowId = 1;
inline constexpr std::int16_t DialogWindowId = 2;
inline constexpr std::int16_t ConfirmMenuId = 100;
inline constexpr std::int16_t DriveMenuId = 1000;

extern devices::Text<79> SourceDir;
extern std::uint8_t TargetDrive;
extern devices::Text<79> TargetDir;
// Another process (another installer) holds the target directory: nothing is copied into it.
extern bool TargetHeldElsewhere;


// The process entry; never returns.
[[noreturn]] void InstallerMain();
void RestorePlainScreen();
[[noreturn]] void FatalError(const devices::String& message);
[[noreturn]] void AbortInstall();
// The host ran out of memory outside the library's own records: reported as the installer's
// failures are, with status 0.
[[noreturn]] void OutOfMemory();
// a to z become A to Z; every other byte stays.
using devices::UpperCase;

}  // namespace installer
