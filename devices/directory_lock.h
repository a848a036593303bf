// An exclusive hold on a host directory for the rest of the process, so that two programs
// never write into one directory at once, and its descriptor, so that files are made in that
// very directory.
#pragma once

#include <string>

#include "devices/text.h"

namespace devices {

// Takes the hold on the directory of a DOS path, giving up one taken before. Fails as access
// denied when another process holds it; 'holder' is then that process's id where the host
// tells it (0 where it does not). A directory the host cannot hold (one that cannot be opened
// for reading, or a file system without locks) is no failure: nothing is held then.
void HoldDirectory(const String& path, int& holder);

// Gives up the hold, as the end of the process does.
void ReleaseDirectory();

// The descriptor of the directory held, when 'hostDir' is the host path it was held at; -1
// otherwise. The directory is kept open even where the host cannot lock it, so that files are
// made in the directory entered, whatever the path names later.
int HeldDirectoryAt(const std::string& hostDir);

// Whether the directory held is still the one at the host path it was held at.
bool HeldDirectoryInPlace();

}  // namespace devices
