#include "installer/checksum_list.h"

#include <cstdint>

#include "devices/event_log.h"
#include "devices/files.h"
#include "devices/io_status.h"
#include "installer/main_sequence.h"
#include "installer/unattended.h"

namespace installer {

using devices::String;

std::vector<ListedFile> ChecksumList;

namespace {

constexpr auto kListName = "TAVOREN3.SUM"_cp;
// A list of the medium's few files is a few hundred bytes; anything far larger is no list.
constexpr std::size_t kLongestList = 1 << 20;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 32 hex digits, the high half first, as xxh128sum prints the hash.
bool ParseHash(std::string_view digits, devices::Hash128& hash) {
  hash = devices::Hash128{};
  for (std::size_t i = 0; i < 32; ++i) {
    int d = HexDigit(digits[i]);
    if (d < 0) return false;
    std::uint64_t& half = i < 16 ? hash.high : hash.low;
    half = half << 4 | static_cast<std::uint64_t>(d);
  }
  return true;
}

bool ParseLine(std::string_view line, ListedFile& file) {
  if (line.size() < 35 || !ParseHash(line.substr(0, 32), file.hash)) return false;
  if (line[32] != ' ' || (line[33] != ' ' && line[33] != '*')) return false;
  std::string_view name = line.substr(34);
  if (name.find('\r') != std::string_view::npos) return false;
  file.name = std::string(name);
  return true;
}

[[noreturn]] void ListFailed() {
  devices::NoteReason("read-error");
  FatalError("Fehler beim Lesen der Datei "_cp + SourceDir + String(kListName));
}

}  // namespace

bool ParseChecksumList(std::string_view text, std::vector<ListedFile>& files) {
  files.clear();
  if (text.empty()) return false;  // a list of nothing
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    ListedFile file;
    if (!ParseLine(text.substr(0, end), file)) return false;
    for (const ListedFile& other : files)
      if (other.name == file.name) return false;
    files.push_back(std::move(file));
    text.remove_prefix(end + 1);
  }
  return true;
}

void ReadChecksumList() {
  ChecksumList.clear();
  devices::File list;
  devices::OpenFileToRead(list, SourceDir + String(kListName), 1);
  std::uint16_t status = devices::IOResult();
  if (status == devices::kFileNotFound) return;  // a medium without a list
  if (status != 0) ListFailed();
  std::string text;
  char buffer[4096];
  for (;;) {
    std::uint32_t got = devices::ReadRecords(list, buffer, sizeof buffer);
    if (devices::IOResult() != 0) ListFailed();
    if (got == 0) break;
    text.append(buffer, got);
    if (text.size() > kLongestList) {
      NoteFailureReason("the checksum list is too long");
      ListFailed();
    }
  }
  devices::CloseFile(list);
  devices::IOResult();
  if (!ParseChecksumList(text, ChecksumList)) {
    NoteFailureReason("the checksum list is damaged");
    ListFailed();
  }
}

const devices::Hash128* ListedHash(std::string_view hostName) {
  for (const ListedFile& file : ChecksumList)
    if (file.name == hostName) return &file.hash;
  return nullptr;
}

}  // namespace installer
