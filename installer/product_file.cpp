/*
 * Reads the product description that lies beside the program and makes it the product of this run.
 * ReadProductFile loads the text, and ParseProduct splits it into lines of key and value.
 * TakeValue checks and stores each value, and CheckWhole then judges what only the complete text
 * can show. The first error ends the reading: the helpers return false with the reason in 'why',
 * and the line number joins it in one message, with which StartProduct stops the program. The
 * global Product is replaced only when everything has passed.
 */
#include "installer/product_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "devices/cp437.h"
#include "devices/drives.h"
#include "devices/event_log.h"
#include "devices/files.h"
#include "devices/io_status.h"
#include "devices/process.h"
#include "installer/key_value_lines.h"

namespace installer {

namespace {

// A description is a few dozen lines; anything far larger is no description.
constexpr std::size_t kLongestFile = 64 * 1024;
constexpr std::size_t kMostRows = 99;
// The diskette prompt's first line is "Bitte die Diskette "NAME" in Laufwerk", at most 60.
constexpr std::size_t kLongestDiskName = 27;

// A value as every message shows one (a control character, a long line).
std::string Quote(std::string_view s) {
  return devices::Quoted(s);
}

// In the order of kKeyNames, because ParseProduct casts an index into that array to a Key. kKeys
// stays last: it is the number of keys and sizes the arrays.
enum Key { kProduct, kDirectory, kFreeBytes, kFile, kArchive, kStart, kCopyright, kHelp, kKeys };
constexpr std::array<std::string_view, kKeys> kKeyNames = {
    "product", "directory", "free-bytes", "file", "archive", "start", "copyright", "help"};

std::string KeyList() {
  std::string list;
  for (std::string_view name : kKeyNames) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

// The UTF-8 value as code page 437 bytes; false with the reason for a character the screen
// cannot show (or a control character, or bytes that are no UTF-8).
bool ToCp437(std::string_view key, std::string_view utf8, std::string& cp437, std::string& why) {
  cp437.clear();
  for (std::size_t pos = 0; pos < utf8.size();) {
    // DecodeUtf8 moves 'pos' behind the character; 'at' keeps its start, so that a message can
    // quote that one character.
    std::size_t at = pos;
    char32_t cp = devices::DecodeUtf8(utf8, pos);
    int byte = devices::UnicodeToCp437(cp);
    // Tested before the other refusals, so that broken bytes are reported as such and not as a
    // character the code page lacks. A correctly encoded U+FFFD is refused here as well.
    if (cp == 0xFFFD) {
      why = std::string(key) + " " + Quote(utf8) + " is not UTF-8 text";
      return false;
    }
    if (cp < 0x20 || cp == 0x7F) {
      why = std::string(key) + " " + Quote(utf8) + " holds a control character";
      return false;
    }
    if (byte < 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
      why = std::string(key) + " " + Quote(utf8) + " holds " + Quote(utf8.substr(at, pos - at)) +
            " (" + code + "), which code page 437 lacks";
      return false;
    }
    cp437 += static_cast<char>(byte);
  }
  return true;
}

// Shown in a line of the given room: refused, naming the limit, where it would not fit.
bool FitsText(std::string_view key, std::string_view utf8, std::size_t room, std::string_view where,
              std::string& cp437, std::string& why) {
  // The length is taken after the conversion, as code page 437 has one byte for each character:
  // "Käse" is 5 bytes in UTF-8 but counts as 4.
  if (!ToCp437(key, utf8, cp437, why)) return false;
  if (cp437.size() <= room) return true;
  why = std::string(key) + " " + Quote(utf8) + " is " + std::to_string(cp437.size()) +
        " characters long; " + std::string(where) + " has room for " + std::to_string(room);
  return false;
}

bool DosChar(char c) {
  // strchr also finds the zero that ends its string, hence the separate test for '\0'.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("!$%&'()-@^_`{}~", c) != nullptr);
}

// Device names, which DOS takes for the device whatever the extension.
bool DeviceName(std::string_view base) {
  std::string b = Lower(base);
  if (b == "con" || b == "prn" || b == "aux" || b == "nul") return true;
  // COM1 to COM9 and LPT1 to LPT9 match. COM0 fails on its digit and COM10 on its length.
  return b.size() == 4 && (b.substr(0, 3) == "com" || b.substr(0, 3) == "lpt") && b[3] >= '1' &&
         b[3] <= '9';
}

// One DOS name: up to 8 characters, with 'extension' a '.' and up to 3 more; no path. The
// value is taken in upper case, as DOS takes names.
bool DosName(std::string_view key, std::string_view value, bool extension, std::string& name,
             std::string& why) {
  // The base ends at the first dot. A.B.C therefore has the extension B.C, which is short enough
  // but is refused further down, because a dot is no DosChar.
  std::string_view base = value.substr(0, value.find('.'));
  std::string_view ext = base.size() < value.size() ? value.substr(base.size() + 1) : "";
  // Gives false every time, so that a check can set its reason and leave in one return.
  auto refuse = [&](const std::string& rule) {
    why = std::string(key) + " " + Quote(value) + " is not " + rule;
    return false;
  };
  const std::string rule = extension
                               ? "a plain DOS file name (up to 8 characters, a dot and up to 3)"
                               : "one DOS name of up to 8 characters";
  // Asked before the lengths: C:\DATA\FILE1.EXE would otherwise be refused for its long base,
  // without a word about the path.
  if (value.find_first_of("\\/:") != std::string_view::npos)
    return refuse(rule + ": a path is not allowed");
  if (base.empty() || base.size() > 8) return refuse(rule);
  // A base shorter than the value means that there is a dot. A directory may have none; a file
  // name needs 1 to 3 characters behind it, so README passes and "README." does not.
  if (base.size() < value.size() && (!extension || ext.empty() || ext.size() > 3))
    return refuse(rule);
  if (!std::all_of(base.begin(), base.end(), DosChar) ||
      !std::all_of(ext.begin(), ext.end(), DosChar))
    return refuse(rule + ": letters, digits and !$%&'()-@^_`{}~ only");
  if (DeviceName(base)) return refuse(rule + ": " + Lower(base) + " is a DOS device");
  // Written only after the last check. Upper case also lets the later comparisons for duplicates
  // and archives work byte by byte.
  name = std::string(value);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return true;
}

// A file name on the host that the launcher may name without a path: letters, digits and
// ._+- , not starting with '.' or '-'.
bool PlainHostName(std::string_view key, std::string_view value, std::size_t room,
                   std::string_view where, std::string& why) {
  // The test for an empty value has to come first, since the next ones read value[0].
  bool plain = !value.empty() && value[0] != '.' && value[0] != '-' &&
               std::all_of(value.begin(), value.end(), [](char c) {
                 return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '+' || c == '-';
               });
  if (!plain) {
    why = std::string(key) + " " + Quote(value) +
          " is not a plain file name (letters, digits and ._+-, not starting with . or -)";
    return false;
  }
  // Only ASCII characters get this far, so the size in bytes is the number of characters.
  if (value.size() <= room) return true;
  why = std::string(key) + " " + Quote(value) + " is " + std::to_string(value.size()) +
        " characters long; " + std::string(where) + " has room for " + std::to_string(room);
  return false;
}

// The next word of a value (up to a blank), taken off its front.
std::string_view NextWord(std::string_view& rest) {
  rest = Trim(rest);
  // At the last word no blank is found, and std::min turns npos into the remaining length. With
  // nothing left the word is empty, which TakeFile treats as a missing part.
  std::size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// What the rows read so far leave for the ones to come.
struct Reading {
  // The rows are written straight into the caller's product, so after an error it is left partly
  // filled.
  ProductDescription& product;
  double lastFraction = 0;  // of the last row that moves the bar
  int lastFractionLine = 0;
  int lastFileLine = 0;
  // The line of each entry in product.archives, at the same index; the two must grow together.
  std::vector<int> archiveLines;
};

// FRACTION of a row: where the overall bar stands after it, or "-" for unchanged.
bool TakeFraction(std::string_view fraction, Reading& r, int line, InstallFile& row,
                  std::string& why) {
  if (fraction == "-") {
    // lastFraction and lastFractionLine stay as they are, so such a row takes no part in the
    // ordering or in the final test for 1.0.
    row.overallAfter = -1;
    return true;
  }
  double f = 0;
  auto [end, failure] = std::from_chars(fraction.data(), fraction.data() + fraction.size(), f);
  // from_chars stops at the first character it cannot use, so 'end' has to be compared to catch
  // "0.5x". The form !(f > 0) refuses "nan" too, which f <= 0 would let through.
  if (failure != std::errc() || end != fraction.data() + fraction.size() || !(f > 0) || f > 1) {
    why = "the fraction " + Quote(fraction) +
          " is no number above 0 and at most 1 (or - for unchanged)";
    return false;
  }
  // An equal fraction is allowed: 0.5 after 0.5 passes, 0.25 after 0.5 does not.
  if (f < r.lastFraction) {
    why = "the fraction " + std::string(fraction) + " is below the one on line " +
          std::to_string(r.lastFractionLine) + ": the overall bar never goes back";
    return false;
  }
  row.overallAfter = f;
  r.lastFraction = f;
  r.lastFractionLine = line;
  return true;
}

// Takes the row apart from its front, each part being removed from 'rest' before the next is read.
// The diskette's name is quoted because it may hold blanks, at which NextWord would end.
bool TakeFile(std::string_view value, Reading& r, int line, std::string& why) {
  const std::string form =
      "file " + Quote(value) + " is not of the form SOURCE DESTINATION \"DISKETTE\" FRACTION";
  std::string_view rest = value;
  // The declarations are evaluated from left to right, so the source is taken off before the
  // destination.
  std::string_view source = NextWord(rest), dest = NextWord(rest);
  rest = Trim(rest);
  if (dest.empty() || rest.empty() || rest[0] != '"') {
    why = form;
    return false;
  }
  std::size_t close = rest.find('"', 1);
  if (close == std::string_view::npos) {
    why = form + ": the diskette's name has no closing \"";
    return false;
  }
  std::string_view disk = rest.substr(1, close - 1);
  // What remains begins right behind the closing quote; a blank before the fraction is allowed but
  // not needed.
  rest.remove_prefix(close + 1);
  std::string_view fraction = NextWord(rest);
  // Anything after the fraction is refused and not ignored.
  if (fraction.empty() || !Trim(rest).empty()) {
    why = form;
    return false;
  }
  InstallFile row{};
  std::string name;
  if (!DosName("the source", source, true, name, why)) return false;
  row.sourceName = devices::Text<12>(name);
  if (!DosName("the destination", dest, true, name, why)) return false;
  row.destName = devices::Text<12>(name);
  // Two rows may share a source but not a destination, as the later copy would replace the earlier
  // file. DosName has put the names in upper case, so file1.exe and FILE1.EXE collide here.
  for (const InstallFile& other : r.product.files)
    if (other.destName == row.destName) {
      why = "the destination " + name + " is given twice";
      return false;
    }
  std::string cp437;
  if (disk.empty()) {
    why = "file " + Quote(value) + ": the diskette's name is empty";
    return false;
  }
  if (!FitsText("the diskette's name", disk, kLongestDiskName,
                "the diskette prompt's line \"Bitte die Diskette \"…\" in Laufwerk\"", cp437, why))
    return false;
  row.diskName = devices::Text<27>(cp437);
  if (!TakeFraction(fraction, r, line, row, why)) return false;
  // Rows are added one at a time, so testing for equality is enough: the 99th row is taken and the
  // 100th refused.
  if (r.product.files.size() == kMostRows) {
    why = "more than " + std::to_string(kMostRows) + " file rows";
    return false;
  }
  r.product.files.push_back(row);
  r.lastFileLine = line;
  return true;
}

// archive = NAME ...: the destinations the launcher unpacks, in order.
bool TakeArchives(std::string_view value, Reading& r, int line, std::string& why) {
  // Whether a name is the destination of a file row cannot be judged yet, since file rows may
  // still follow. CheckWhole does it with the line kept here.
  for (std::string_view rest = value; !Trim(rest).empty();) {
    std::string_view word = NextWord(rest);
    std::string cp437;
    if (!DosName("the archive", word, true, cp437, why)) return false;
    devices::Text<12> name(cp437);
    if (std::find(r.product.archives.begin(), r.product.archives.end(), name) !=
        r.product.archives.end()) {
      why = "the archive " + cp437 + " is given twice";
      return false;
    }
    r.product.archives.push_back(name);
    r.archiveLines.push_back(line);
  }
  return true;
}

// The value must not be empty, because the free-bytes case reads its first character. ParseProduct
// refuses empty values before it calls this.
bool TakeValue(Key key, std::string_view value, Reading& r, int line, std::string& why) {
  ProductDescription& p = r.product;
  std::string cp437;
  switch (key) {
    case kProduct:
      if (!FitsText("product", value, kLongestProductName,
                    "the completion window's line \"Das Programm … ist nun auf Ihrer\"", cp437,
                    why))
        return false;
      p.name = devices::Text<kLongestProductName>(cp437);
      return true;
    case kDirectory:
      if (!DosName("directory", value, false, cp437, why)) return false;
      p.directory = devices::Text<8>(cp437);
      return true;
    case kFreeBytes: {
      std::int32_t n = 0;
      auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The first character is tested because from_chars accepts a minus sign, and a negative
      // threshold would let missing drives qualify. 2147483648 is refused through 'failure', being
      // out of range for 32 bits.
      if (value[0] < '0' || value[0] > '9' || failure != std::errc() ||
          end != value.data() + value.size()) {
        why = "free-bytes " + Quote(value) + " is no number of bytes: digits only, at most " +
              "2147483647";
        return false;
      }
      p.requiredFreeBytes = n;
      return true;
    }
    case kFile:
      return TakeFile(value, r, line, why);
    case kArchive:
      return TakeArchives(value, r, line, why);
    case kStart:
      // Unlike the DOS names, the command keeps its case. It needs no conversion, as PlainHostName
      // lets only ASCII through.
      if (!PlainHostName("start", value, kLongestStartCommand,
                         "the completion window's line before \"<ENTER>\"", why))
        return false;
      p.startCommand = devices::Text<kLongestStartCommand>(value);
      return true;
    case kCopyright:
      if (!FitsText("copyright", value, kLongestCopyright, "the welcome window's line", cp437, why))
        return false;
      p.copyright = devices::Text<kLongestCopyright>(cp437);
      return true;
    case kHelp:
      if (!PlainHostName("help", value, 255, "a file name", why)) return false;
      p.helpSource = std::string(value);
      return true;
    case kKeys:
      break;
  }
  return false;
}

// What the lines together must give: the keys a product needs, a bar that ends full, archives
// that are installed files.
bool CheckWhole(Reading& r, const std::array<int, kKeys>& givenOn, int& line, std::string& why) {
  for (Key key : {kProduct, kDirectory, kFreeBytes, kFile, kStart})
    if (givenOn[key] == 0) {
      // No single line is at fault; with 0 the message of ReadProductFile carries no line number.
      line = 0;
      why = "no " + std::string(kKeyNames[key]) + " = line: a product needs product, " +
            "directory, free-bytes, start and at least one file";
      return false;
    }
  // Line numbers start at 1, so 0 means that every file row had "-" for its fraction.
  if (r.lastFractionLine == 0) {
    line = r.lastFileLine;
    why = "no file row moves the overall bar: the last one that does must give 1.0";
    return false;
  }
  // An exact comparison is enough, as 1.0 has an exact binary form. Since the fractions never
  // fall, 0.25, 0.5, 1.0 passes and 0.25, 0.99 is refused.
  if (r.lastFraction != 1.0) {
    line = r.lastFractionLine;
    why = "the last fraction that moves the overall bar must be 1.0: the bar ends full";
    return false;
  }
  const ProductDescription& p = r.product;
  for (std::size_t i = 0; i < p.archives.size(); ++i) {
    bool installed = std::any_of(p.files.begin(), p.files.end(),
                                 [&](const InstallFile& f) { return f.destName == p.archives[i]; });
    if (!installed) {
      line = r.archiveLines[i];
      why = "the archive " + std::string(p.archives[i].view()) + " is no destination of a file row";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseProduct(std::string_view text, ProductDescription& product, int& line, std::string& why) {
  // Starts from an empty product, so nothing built in shows through where a key is left out.
  product = ProductDescription{};
  product.described = true;
  Reading r{product, 0, 0, 0, {}};
  // For each key the line it first stood on, 0 while it has not been seen.
  std::array<int, kKeys> givenOn{};
  // An editor's byte order mark before the first line is no part of it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  line = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    ++line;
    // The last line may lack its newline. 'pos' then goes one past the end of the text, which ends
    // the loop.
    std::size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view content = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    // A # ends the content wherever it stands, even between quotes, so no value can hold one.
    // Lines left empty are skipped but still counted.
    content = Trim(content.substr(0, content.find('#')));
    if (content.empty()) continue;
    // The first = divides the line; further ones belong to the value.
    std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      why = Quote(content) + " is not of the form key = value";
      return false;
    }
    std::string_view name = Trim(content.substr(0, equals));
    std::string_view value = Trim(content.substr(equals + 1));
    int key = 0;
    while (key < kKeys && kKeyNames[static_cast<std::size_t>(key)] != Lower(name)) ++key;
    // The search stops at kKeys when no name matched; past this test 'key' is a valid index.
    if (key == kKeys) {
      why = Quote(name) + " is no key of a product description (" + KeyList() + ")";
      return false;
    }
    std::string keyName(kKeyNames[static_cast<std::size_t>(key)]);
    int& first = givenOn[static_cast<std::size_t>(key)];
    // Only file may come on several lines. All archives therefore have to stand on one archive
    // line.
    if (first != 0 && key != kFile) {
      why = keyName + " is given twice (first on line " + std::to_string(first) + ")";
      return false;
    }
    if (first == 0) first = line;
    if (value.empty()) {
      why = keyName + " has no value";
      return false;
    }
    if (!TakeValue(static_cast<Key>(key), value, r, line, why)) return false;
  }
  return CheckWhole(r, givenOn, line, why);
}

bool ReadProductFile(std::string& error) {
  // The description is looked for in the program's own directory: the path is cut behind its last
  // backslash.
  devices::String dir = devices::ProgramPath();
  while (!dir.empty() && dir[dir.size() - 1] != '\\') dir.Cut(dir.size() - 1);
  const devices::String path = dir + devices::String(kProductFileName);
  devices::Resolved resolved = devices::ResolvePath(path);
  // Messages name the file by its path on the host where that can be resolved, otherwise by its
  // bare name.
  const std::string name =
      resolved.failure == 0 ? resolved.hostPath : std::string(kProductFileName);

  devices::File file;
  devices::OpenFileToRead(file, path, 1);
  std::uint16_t status = devices::IOResult();
  // Only a missing file selects the built-in product. Any other failure to open goes on as
  // 'failed' and stops the start.
  if (status == devices::kFileNotFound) return true;  // the built-in product
  std::string text;
  bool failed = status != 0, tooLong = false;
  char buffer[4096];
  while (!failed) {
    std::uint32_t got = devices::ReadRecords(file, buffer, sizeof buffer);
    failed = devices::IOResult() != 0;
    if (failed || got == 0) break;
    text.append(buffer, got);
    // Sets both flags at once: 'failed' ends the loop and 'tooLong' picks the message. The text
    // thus grows past the limit by at most one buffer.
    failed = tooLong = text.size() > kLongestFile;
  }
  // Closed only if it was opened, and before the error return below. A failed close changes
  // nothing, as the text is already in memory.
  if (status == 0) {
    devices::CloseFile(file);
    devices::IOResult();
  }
  if (failed) {
    error = name + (tooLong ? ": larger than 64 KiB, no product description" : ": cannot be read");
    return false;
  }
  // Parsed into a local product, because ParseProduct leaves a partly filled one behind when it
  // fails.
  ProductDescription product;
  int line = 0;
  std::string why;
  if (!ParseProduct(text, product, line, why)) {
    error = name + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + why;
    return false;
  }
  // InstallFiles refers to Product.files, so it shows the new rows from here on.
  Product = std::move(product);
  return true;
}

// Has to run before any step that reads Product. On an error it does not come back: the reason is
// logged, noted for after the screen is restored, and the program halts with 0, the status of a
// run that installed nothing.
void StartProduct() {
  std::string error;
  if (ReadProductFile(error)) return;
  devices::LogEvent("start refused: " + error);
  devices::NoteAfterRestore("installer: " + error);
  devices::Halt(0);
}

}  // namespace installer
