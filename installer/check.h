// A dry run (--check): everything an unattended installation would meet is judged, and nothing
// is written on any drive. Its lines go to the log and to standard output.
#pragma once

namespace installer {

// Judges the answers, the drive map and the drive that would be taken, the target directory
// (there, to be made, held by another installation), the room for the copy and the unpacking,
// and the medium against its checksum list; ends with status 1 where an installation would go
// ahead, 0 where it would stop ("result status=N check=would-install | would-stop reason=...").
[[noreturn]] void CheckInstallation();

}  // namespace installer
