// The medium's checksum list TAVOREN3.SUM: an XXH128 line per file of the medium, as xxh128sum
// writes them, so that "xxh128sum -c TAVOREN3.SUM" checks the medium by hand. When the medium
// has one, each source is checked against its line as it is copied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devices/hashing.h"

namespace installer {

struct ListedFile {
  std::string name;  // as the line gives it: the host's name of a file beside the list
  devices::Hash128 hash;
};

// The lines of the list read at the start of the copy; empty without a list.
extern std::vector<ListedFile> ChecksumList;

// Reads the lines xxh128sum -c reads as XXH128 lines: 32 hex digits (either case), two spaces
// or a space and '*', the name, a line end (LF). False for a damaged list: any other line (an
// XXH64 line of 16 digits, a CR before the line end, an empty line, a last line without its
// end) or a name given twice.
bool ParseChecksumList(std::string_view text, std::vector<ListedFile>& files);

// Reads TAVOREN3.SUM from the source directory into ChecksumList; without one the list stays
// empty. A list that cannot be read or is damaged ends the installation with the read-error
// report of the list.
void ReadChecksumList();

// The line for a source file (its name on the host), or null when the list has none.
const devices::Hash128* ListedHash(std::string_view hostName);

}  // namespace installer
