// The installation steps, in the order the main sequence runs them.
#pragma once

#include "devices/text.h"

namespace installer {

// Welcome window, source directory, drive scan and choice, confirmation.
void SelectTargetDrive();
[[noreturn]] void NotEnoughSpace();

// Enters or creates the target directory.
void EnterTargetDir();

// Copies every row of the file table in the progress window.
void CopyInstallFiles();
void CopyFile(const devices::String& sourceName, const devices::String& destName,
              const devices::String& diskName);

// The completion window and the closing text on the plain screen.
void ShowCompletion();

}  // namespace installer
