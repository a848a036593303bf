// The product the installer installs, in one place: its name and the texts that name it, the
// target directory, the drive scan's threshold, the file table, and what the launcher does
// after the copy (the archives it unpacks, the start command). Built in: TAVOREN V3.0, as the
// installer was written for it; a medium's PRODUKT.TXT describes another (product_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/text.h"

namespace installer {

struct InstallFile {
  devices::Text<12> sourceName;
  devices::Text<12> destName;
  devices::Text<27> diskName;  // as long as the diskette prompt's line has room for
  double overallAfter;         // fill of the overall bar once copied; negative: unchanged
};

// The limits of the texts, from the windows they are shown in.
inline constexpr std::size_t kLongestProductName = 31;   // "Das Programm … ist nun auf Ihrer"
inline constexpr std::size_t kLongestCopyright = 63;     // the welcome window's width inside
inline constexpr std::size_t kLongestStartCommand = 19;  // before "<ENTER>" at column 29

struct ProductDescription {
  devices::Text<kLongestProductName> name;
  devices::Text<8> directory;          // one DOS name: the target is \DIRECTORY on the chosen drive
  std::int32_t requiredFreeBytes = 0;  // a drive qualifies with more than this free
  std::vector<InstallFile> files;
  std::vector<devices::Text<12>> archives;  // destinations the launcher unpacks with tar
  devices::Text<kLongestStartCommand> startCommand;
  devices::Text<kLongestCopyright> copyright;
  std::string helpSource;  // the help compiler's source the medium's help files come from
  bool described = false;  // read from PRODUKT.TXT rather than built in
};

// The product of this run: the built-in one until a description is read.
extern ProductDescription Product;
// Its file table, processed in this order.
extern const std::vector<InstallFile>& InstallFiles;

ProductDescription BuiltInProduct();
// Back to the built-in product (for the tests).
void ResetProduct();

// The medium's checksum list: the first source's base name with .SUM (TAVOREN3.SUM).
devices::Text<12> ChecksumListName();

}  // namespace installer
