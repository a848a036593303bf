// An exclusive hold on a host directory for the rest of the process, so that two programs
// never write into one directory at once.
#pragma once

#include "devices/text.h"

namespace devices {

// Takes the hold on the directory of a DOS path, giving up one taken before. Fails as access
// denied when another process holds it; 'holder' is then that process's id where the host
// tells it (0 where it does not). A directory the host cannot hold (one that cannot be opened
// for reading, or a file system without locks) is no failure: nothing is held then.
void HoldDirectory(const String& path, int& holder);

// Gives up the hold, as the end of the process does.
void ReleaseDirectory();

}  // namespace devices
