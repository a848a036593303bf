#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/console.h"
#include "devices/drives.h"
#include "devices/event_log.h"
#include "devices/files.h"
#include "devices/hashing.h"
#include "devices/io_status.h"
#include "devices/keyboard.h"
#include "installer/checksum_list.h"
#include "installer/dialog.h"
#include "installer/main_sequence.h"
#include "installer/progress.h"
#include "installer/steps.h"
#include "installer/unattended.h"
#include "textui/prompts.h"
#include "textui/windows.h"

namespace installer {

using devices::String;

namespace {

constexpr std::uint32_t kBlockSize = 2048;
constexpr std::uint32_t kShortestRun = 512 * 1024, kLongestRun = 4 * 1024 * 1024;
constexpr auto kQuickRun = std::chrono::milliseconds(8), kSlowRun = std::chrono::milliseconds(30);
constexpr std::uint8_t kReadOnly = 0, kReadWrite = 2;

[[noreturn]] void ReadFailed(const String& sourceName) {
  devices::NoteReason("read-error");
  FatalError("Fehler beim Lesen der Datei "_cp + SourceDir + sourceName);
}

[[noreturn]] void WriteFailed(const String& destName) {
  devices::NoteReason(TargetHeldElsewhere ? "held" : "write-error");
  FatalError("Fehler beim Schreiben der Datei "_cp + destName);
}

// Each destination opened, with the host file it was written to, for the check before the
// completion. Room for the file table is made before the copy starts.
struct Written {
  devices::Text<12> name;
  devices::FileIdentity id;
};
std::vector<Written> written;

void NoteWritten(const String& destName, const devices::File& dest) {
  Written entry{devices::Text<12>(destName), devices::IdentityOf(dest)};
  for (Written& w : written)
    if (w.name == entry.name) {
      devices::ForgetIdentity(w.id);
      w = entry;
      return;
    }
  if (written.size() < written.capacity())
    written.push_back(entry);
  else
    devices::ForgetIdentity(entry.id);
}

const Written* WrittenAs(const String& destName) {
  for (const Written& w : written)
    if (w.name == destName) return &w;
  return nullptr;
}

// The counter runs a block ahead of the data; an empty source counts as complete at once.
double FileFraction(std::int64_t counter, std::int64_t size) {
  if (size <= 0) return 1.0;
  return static_cast<double>(counter) / static_cast<double>(size);
}

// Asks for the diskette until the source opens; the open mode is read-only meanwhile.
void OpenSource(devices::File& source, const String& sourceName, const String& diskName) {
  for (;;) {
    devices::FileMode = kReadOnly;
    devices::OpenFile(source, SourceDir + sourceName, 1);
    std::uint16_t status = devices::IOResult();
    if (status == 0) break;
    if (status == devices::kInsufficientMemory) ReadFailed(sourceName);  // no diskette helps
    // Unattended, nobody is there to insert a diskette.
    if (MissingSourceFails()) ReadFailed(sourceName);
    String line1 = "Bitte die Diskette \""_cp + diskName + "\" in Laufwerk"_cp;
    String line3 = devices::Char(SourceDir[0]) + ": einlegen und die Eingabetaste drücken."_cp;
    textui::MessageBox(line1, String(), line3);
    LogQuestion("diskette", "okay");
  }
  devices::FileMode = kReadWrite;
}

// The file bar as the copy counts its blocks: reaches the console only when a cell changes,
// so the cells go through the states a draw per block would give them. It starts empty, as
// ShowFileLine leaves it.
struct FileBar {
  std::int64_t size = 0;
  std::int64_t counter = 0;
  int shown = 0;
};

void CountBlock(FileBar& bar) {
  bar.counter += kBlockSize;
  double fraction = FileFraction(bar.counter, bar.size);
  int fill = BarFill(fraction);
  if (fill == bar.shown) return;
  bar.shown = fill;
  ShowFileBar(fraction);
}

// Between bar changes the console is not reached for each block: once per stretch copied the
// terminal catches up and reads its input, and a Ctrl-Break typed meanwhile ends the copy here.
void NoticeBreak() {
  devices::Write(std::string_view());
  devices::CheckBreak();
}

// What the log says of a file's check.
const char* Checked(const devices::Hash128* expected) {
  if (expected) return "ok";
  static std::string none;  // kept: the log line is written later
  none = "none, the medium has no " + devices::ToUtf8(ChecksumListName());
  return none.c_str();
}

// The hash of what the destination holds against the list's line. Where they differ, the
// source is hashed again to tell which side is wrong: a source that differs from its line is a
// read error of it; one that matches means the destination did not keep what was written.
void CheckCopy(devices::File& source, std::uint64_t bytes, const String& sourceName,
               const String& destName, const devices::Hash128& expected) {
  if (devices::FinishHash() == expected) return;
  devices::StartHash();
  devices::HashFileBytes(source, 0, bytes);
  static std::string reason;  // kept: the log line is written later
  if (devices::FinishHash() != expected) {
    reason = "its bytes differ from its line in " + devices::ToUtf8(ChecksumListName());
    NoteFailureReason(reason.c_str());
    ReadFailed(sourceName);
  }
  reason =
      "the bytes written differ from the source's line in " + devices::ToUtf8(ChecksumListName());
  NoteFailureReason(reason.c_str());
  WriteFailed(destName);
}

// Copies the source's bytes from the start, counting each 2048-byte block on the file bar
// before it (one block ahead of the data, and once more for the read that finds the end); a
// failure ends the process with its report. With a listed hash, the destination's bytes are
// hashed as each stretch is written; CheckCopy judges them. The bytes copied.
std::uint64_t CopyData(devices::File& source, devices::File& dest, std::int64_t size,
                       const String& sourceName, const String& destName, bool hashed) {
  FileBar bar{size};
  std::uint64_t copied = 0;
  if (hashed) devices::StartHash();

  // The bulk moves in runs inside the host's kernel, each counted afterwards block by block as
  // the loop below counts its blocks; the loop takes over at the end of the source.
  std::uint32_t run = kShortestRun;
  for (;;) {
    auto start = std::chrono::steady_clock::now();
    devices::CopyCount c = devices::CopyRecords(source, dest, run);
    bool failed = devices::IOResult() != 0;
    for (std::uint32_t block = 0; block < c.read; block += kBlockSize) CountBlock(bar);
    NoticeBreak();
    if (failed && c.readFailed) ReadFailed(sourceName);
    if (failed || c.written != c.read) WriteFailed(destName);
    if (hashed) {
      // Read back from the destination on the hashing thread, while the next run is copied.
      devices::FlushFile(dest);
      if (devices::IOResult() != 0) WriteFailed(destName);
      devices::HashFileBytes(dest, copied, c.read);
    }
    copied += c.read;
    if (c.read < run) break;
    // Short runs on a slow disk keep Ctrl-C and the bars live; long ones cost fewer calls.
    auto took = std::chrono::steady_clock::now() - start;
    if (took < kQuickRun && run < kLongestRun) run *= 2;
    if (took > kSlowRun && run > kShortestRun) run /= 2;
  }

  const std::uint64_t tail = copied;
  char buffer[kBlockSize];
  for (;;) {
    CountBlock(bar);
    NoticeBreak();
    std::uint32_t got = devices::ReadRecords(source, buffer, kBlockSize);
    if (devices::IOResult() != 0) ReadFailed(sourceName);
    // The end before the size found at opening: the source shrank while it was read.
    if (got == 0 && static_cast<std::int64_t>(copied) < size) ReadFailed(sourceName);
    std::uint32_t stored = devices::WriteRecords(dest, buffer, got);
    if (devices::IOResult() != 0) WriteFailed(destName);
    // Fewer bytes stored than read means the disk is full: a failed write, not a finished file.
    if (stored != got) WriteFailed(destName);
    if (got == 0) break;
    copied += got;
  }
  if (hashed && copied > tail) {
    devices::FlushFile(dest);
    if (devices::IOResult() != 0) WriteFailed(destName);
    devices::HashFileBytes(dest, tail, copied - tail);
  }
  return copied;
}

}  // namespace

void CopyInstallFiles() {
  for (Written& w : written) devices::ForgetIdentity(w.id);
  written.clear();
  written.reserve(InstallFiles.size());
  OpenDialogFrame();  // in the colours in force: the window colours of the steps before
  ShowOverallFrame();
  for (const InstallFile& row : InstallFiles) {
    CopyFile(row.sourceName, row.destName, row.diskName);
    if (row.overallAfter >= 0) ShowOverallBar(row.overallAfter);
  }
  textui::CloseWindow(DialogWindowId);
}

void CopyFile(const String& sourceArg, const String& destArg, const String& diskArg) {
  const String sourceName = sourceArg, destName = destArg, diskName = diskArg;
  // Another installer's files are going into the directory: none of these may join them.
  if (TargetHeldElsewhere) WriteFailed(destName);
  devices::File source, dest;
  OpenSource(source, sourceName, diskName);
  auto started = std::chrono::steady_clock::now();

  // Opened without truncating: a destination that is the source itself (the medium copied
  // into the target directory) must not be cut before it is read.
  devices::OpenToReplace(dest, destName, 1);
  if (devices::IOResult() != 0) WriteFailed(destName);
  NoteWritten(destName, dest);
  const devices::Hash128* expected = ListedHash(devices::ToUtf8(sourceName));
  if (devices::SameFile(source, dest)) {
    ShowFileLine(destName);
    ShowFileBar(1.0);
    // Left as it is, but checked all the same.
    if (expected) {
      std::int64_t bytes = devices::FileSize(source);
      devices::IOResult();
      devices::StartHash();
      auto length = static_cast<std::uint64_t>(bytes < 0 ? 0 : bytes);
      devices::HashFileBytes(source, 0, length);
      CheckCopy(source, length, sourceName, destName, *expected);
    }
    ClearFileLine();
    devices::CloseFile(source);
    devices::IOResult();
    devices::SyncFile(dest);
    if (devices::IOResult() != 0) WriteFailed(destName);
    devices::CloseFile(dest);
    if (devices::IOResult() != 0) WriteFailed(destName);
    LogKept(SourceDir + sourceName, TargetDir + "\\"_cp + destName, Checked(expected));
    return;
  }
  devices::TruncateFile(dest);
  if (devices::IOResult() != 0) WriteFailed(destName);

  // Sizes and counters are 64-bit: archives above 2 GiB neither overflow nor upset the bar.
  std::int64_t size = devices::FileSize(source);
  devices::IOResult();  // a failed size query is of no consequence
  ShowFileLine(destName);
  std::uint64_t copied = CopyData(source, dest, size, sourceName, destName, expected != nullptr);
  ClearFileLine();

  // On the disk before the installation is called complete, not only in the page cache.
  devices::SyncFile(dest);
  if (devices::IOResult() != 0) WriteFailed(destName);
  if (expected) CheckCopy(source, copied, sourceName, destName, *expected);
  devices::CloseFile(source);
  if (devices::IOResult() != 0) ReadFailed(sourceName);
  devices::CloseFile(dest);
  if (devices::IOResult() != 0) WriteFailed(destName);
  LogCopied(SourceDir + sourceName, TargetDir + "\\"_cp + destName, size,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  started)
                .count(),
            Checked(expected));
}

void CheckInstalledFiles() {
  for (const InstallFile& row : InstallFiles) {
    const Written* w = WrittenAs(row.destName);
    if (w && devices::StandsInHeldDirectory(row.destName, w->id)) continue;
    NoteFailureReason(
        "the file written is not at its name in the target directory, or that directory is no "
        "longer at its path");
    WriteFailed(row.destName);
  }
}

}  // namespace installer
