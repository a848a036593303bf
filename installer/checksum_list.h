// The medium's checksum list (TAVOREN3.SUM; a described product's is its first source's base
// name with .SUM): an XXH128 line per file of the medium, as xxh128sum writes them, so that
// "xxh128sum -c TAVOREN3.SUM" checks the medium by hand. When the medium has one, it is read
// before the first screen, and each file the installer copies is checked against its line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devices/hashing.h"

namespace installer {

struct ListedFile {
  std::string name;  // as the line gives it, a leading "./" dropped
  devices::Hash128 hash;
  int line = 0;
};

// The lines of the medium's list; empty without a list.
extern std::vector<ListedFile> ChecksumList;
// Whether the medium has a list at all.
extern bool ChecksumListThere;

// What the parser made of a list: sound, or the first line that is not (0: the list as a
// whole) and why.
struct ListReading {
  bool sound = false;
  int line = 0;
  std::string reason;
  explicit operator bool() const { return sound; }
};

// Reads the lines xxh128sum -c reads as XXH128 lines: 32 hex digits (either case), two spaces
// or a space and '*', the name; or "XXH128 (name) = " and the digits (xxh128sum --tag). Each
// ends with a line end (LF). A damaged list: any other line (an XXH64 line of 16 digits, a CR
// before the line end, an empty line, a last line without its end), or a name given twice,
// also in another case.
ListReading ParseChecksumList(std::string_view text, std::vector<ListedFile>& files);

// Whether a line's name means the file the installer finds under 'name' (a DOS name, or a
// host name such as "install.sh"): the same but for case.
bool NamesFile(std::string_view listed, std::string_view name);

// Before the first screen: reads TAVOREN3.SUM from the medium into ChecksumList. Without one
// the list stays empty, and a run that requires one is refused. A list that cannot be read,
// is damaged or lacks a line for a file the installer copies is reported once the screen is
// up (ReportDamagedList). The help files' lines are checked here; a help file that differs
// refuses the run.
void ReadChecksumList(bool required);

// The read-error report of the list, when ReadChecksumList found it unsound.
void ReportDamagedList();

// The line for a source file of the file table (its DOS name), or null when the medium has no
// list.
const devices::Hash128* ListedHash(std::string_view dosName);

}  // namespace installer
