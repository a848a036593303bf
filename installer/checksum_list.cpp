#include "installer/checksum_list.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "devices/drives.h"
#include "devices/event_log.h"
#include "devices/files.h"
#include "devices/io_status.h"
#include "devices/process.h"
#include "installer/main_sequence.h"
#include "installer/product.h"
#include "installer/unattended.h"
#include "textui/help_viewer.h"

namespace installer {

using devices::String;

std::vector<ListedFile> ChecksumList;
bool ChecksumListThere = false;

namespace {

// A list of the medium's few files is a few hundred bytes; anything far larger is no list.
constexpr std::size_t kLongestList = 1 << 20;

devices::Text<79> mediumDir;  // the program's directory, as the copy's reports name it
bool listUnsound = false;
std::string unsoundReason;  // for the log; kept, since the log takes it later

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 32 hex digits, the high half first, as xxh128sum prints the hash.
bool ParseHash(std::string_view digits, devices::Hash128& hash) {
  hash = devices::Hash128{};
  if (digits.size() != 32) return false;
  for (std::size_t i = 0; i < 32; ++i) {
    int d = HexDigit(digits[i]);
    if (d < 0) return false;
    std::uint64_t& half = i < 16 ? hash.high : hash.low;
    half = half << 4 | static_cast<std::uint64_t>(d);
  }
  return true;
}

// xxh128sum ./* names the files so; the installer finds them without it.
std::string_view WithoutDotSlash(std::string_view name) {
  if (name.size() > 2 && name[0] == '.' && name[1] == '/') name.remove_prefix(2);
  return name;
}

// "XXH128 (NAME) = DIGITS", as xxh128sum --tag writes it: the name runs to the last ") = ".
bool ParseTagLine(std::string_view line, ListedFile& file) {
  constexpr std::string_view kTag = "XXH128 (", kEquals = ") = ";
  if (line.substr(0, kTag.size()) != kTag) return false;
  std::size_t space = line.rfind(' ');
  if (space < kTag.size() + kEquals.size() - 1) return false;
  std::size_t close = space + 1 - kEquals.size();
  if (line.substr(close, kEquals.size()) != kEquals) return false;
  if (!ParseHash(line.substr(space + 1), file.hash)) return false;
  file.name = std::string(WithoutDotSlash(line.substr(kTag.size(), close - kTag.size())));
  return true;
}

// "DIGITS  NAME" or "DIGITS *NAME".
bool ParseSumLine(std::string_view line, ListedFile& file) {
  if (line.size() < 35 || !ParseHash(line.substr(0, 32), file.hash)) return false;
  if (line[32] != ' ' || (line[33] != ' ' && line[33] != '*')) return false;
  file.name = std::string(WithoutDotSlash(line.substr(34)));
  return true;
}

std::string Key(std::string_view name) {
  return devices::UpperCase(name);
}

std::string ListPath() {
  return devices::ToUtf8(mediumDir + String(ChecksumListName()));
}

// The run ends before anything is drawn, with the reason on standard error.
[[noreturn]] void Refuse(const std::string& reason) {
  devices::NoteAfterRestore("installer: " + reason);
  devices::NoteReason("refused");
  devices::LogEvent("start refused: " + devices::Quoted(reason));
  devices::Halt(0);
}

void Unsound(const std::string& reason) {
  listUnsound = true;
  unsoundReason = "the checksum list is damaged: " + reason;
}

// The text of the list; false (the list unsound) when it cannot be read or is too long.
bool ReadList(devices::File& list, std::string& text) {
  char buffer[4096];
  for (;;) {
    std::uint32_t got = devices::ReadRecords(list, buffer, sizeof buffer);
    if (devices::IOResult() != 0) return false;
    if (got == 0) return true;
    text.append(buffer, got);
    if (text.size() > kLongestList) {
      listUnsound = true;
      unsoundReason = "the checksum list is too long";
      return false;
    }
  }
}

// Whether the medium's file has the line's hash; true for a file the medium does not have.
bool FileMatches(const String& name, const devices::Hash128& expected) {
  devices::File file;
  devices::OpenFileToRead(file, mediumDir + name, 1);
  if (devices::IOResult() == devices::kFileNotFound) return true;
  std::int64_t size = devices::FileSize(file);
  bool ok = devices::IOResult() == 0;
  devices::StartHash();
  devices::HashFileBytes(file, 0, static_cast<std::uint64_t>(size < 0 ? 0 : size));
  ok = devices::FinishHash() == expected && ok;
  devices::CloseFile(file);
  devices::IOResult();
  return ok;
}

// The help files' lines: nobody else checks them, and F1 would show whatever they hold.
void CheckHelpFiles() {
  for (const char* extension : {".HIX", ".HLP"}) {
    String name = textui::HelpFileName + String(extension);
    std::string dosName = devices::ToUtf8(name);
    for (const ListedFile& f : ChecksumList)
      if (NamesFile(f.name, dosName) && !FileMatches(name, f.hash))
        Refuse("the help file " + devices::ToUtf8(mediumDir + name) + " differs from its line in " +
               ListPath() + " (line " + std::to_string(f.line) + ")");
  }
}

}  // namespace

ListReading ParseChecksumList(std::string_view text, std::vector<ListedFile>& files) {
  files.clear();
  ListReading r;
  if (text.empty()) {
    r.reason = "it has no lines";
    return r;
  }
  std::unordered_map<std::string, int> lineOf;  // each name's line, by its upper-case form
  for (int number = 1; !text.empty(); ++number) {
    auto fail = [&](std::string why) {
      files.clear();
      r.line = number;
      r.reason = "line " + std::to_string(number) + ": " + std::move(why);
      return r;
    };
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return fail("the last line has no line end");
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.find('\r') != std::string_view::npos) return fail("a CR in the line");
    ListedFile file;
    if (!ParseSumLine(line, file) && !ParseTagLine(line, file))
      return fail("not an XXH128 line (32 hex digits, two spaces, the name)");
    file.line = number;
    auto [at, added] = lineOf.emplace(Key(file.name), number);
    if (!added)
      return fail("names the file of line " + std::to_string(at->second) +
                  " again (names are compared without regard to case)");
    files.push_back(std::move(file));
  }
  r.sound = true;
  return r;
}

bool NamesFile(std::string_view listed, std::string_view name) {
  return Key(listed) == Key(name);
}

void ReadChecksumList(bool required) {
  ChecksumList.clear();
  ChecksumListThere = false;
  listUnsound = false;
  mediumDir = devices::UpperCase(devices::Text<79>(devices::ProgramPath()));
  while (!mediumDir.empty() && mediumDir[mediumDir.size() - 1] != '\\')
    mediumDir.Cut(mediumDir.size() - 1);
  devices::File list;
  devices::OpenFileToRead(list, mediumDir + String(ChecksumListName()), 1);
  std::uint16_t status = devices::IOResult();
  if (status == devices::kFileNotFound) {
    if (required)
      Refuse("the medium has no checksum list " + ListPath() +
             ", and the answers require one (require-checksums = yes)");
    return;
  }
  ChecksumListThere = true;
  std::string text;
  bool read = status == 0 && ReadList(list, text);
  devices::CloseFile(list);
  devices::IOResult();
  if (!read) {
    listUnsound = true;
    return;
  }
  ListReading r = ParseChecksumList(text, ChecksumList);
  if (!r) {
    Unsound(r.reason);
    return;
  }
  // Someone who can change an archive can delete its line as well.
  for (const InstallFile& row : InstallFiles) {
    if (ListedHash(devices::ToUtf8(row.sourceName))) continue;
    Unsound("it has no line for " + devices::ToUtf8(row.sourceName));
    ChecksumList.clear();
    return;
  }
  CheckHelpFiles();
}

void ReportDamagedList() {
  if (!listUnsound) return;
  if (!unsoundReason.empty()) NoteFailureReason(unsoundReason.c_str());
  devices::NoteReason("read-error");
  FatalError("Fehler beim Lesen der Datei "_cp + mediumDir + String(ChecksumListName()));
}

const devices::Hash128* ListedHash(std::string_view dosName) {
  for (const ListedFile& file : ChecksumList)
    if (NamesFile(file.name, dosName)) return &file.hash;
  return nullptr;
}

}  // namespace installer
