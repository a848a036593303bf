/*
 * Goes through the decisions of an unattended installation and logs what each would come to: which
 * drive is taken, what becomes of the target directory, whether the source files can be read and
 * match their checksums, and whether there is room. The drive number that CheckDrive returns (1 is
 * A, 0 is none) feeds the target and room checks. A finding that would end the installation goes
 * through WouldStop, the others through Judged, and checking goes on after either. The source
 * directory and the checksum list have to be in place before the source files are looked at.
 */
#include "installer/check.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "devices/console.h"
#include "devices/directory_lock.h"
#include "devices/drives.h"
#include "devices/event_log.h"
#include "devices/files.h"
#include "devices/hashing.h"
#include "devices/host_paths.h"
#include "devices/io_status.h"
#include "devices/process.h"
#include "installer/checksum_list.h"
#include "installer/main_sequence.h"
#include "installer/product.h"
#include "installer/steps.h"
#include "installer/unattended.h"

namespace installer {

using devices::String;

namespace {

const char* stopReason = nullptr;  // the first reason met

// Later reasons are logged but do not replace the first. The pointer itself is kept, so a reason
// has to outlive the check; the callers pass literals.
void WouldStop(const char* reason, const std::string& why) {
  if (!stopReason) stopReason = reason;
  devices::LogEvent("check " + why + ": would stop, reason=" + reason);
}

void Judged(const std::string& what) {
  devices::LogEvent("check " + what);
}

// Drive 3 gives "C:". Drive 0 has no letter, so callers deal with it first.
std::string Letter(std::uint8_t drive) {
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":";
}

// The drive the installation would take, 0 for none.
std::uint8_t CheckDrive() {
  DriveScan scan = ScanForDrives();
  std::uint8_t only = 0;
  for (int i = 0; i < scan.count; ++i) {
    const ScannedDrive& d = scan.drives[static_cast<std::size_t>(i)];
    LogDrive(d.drive, d.free, d.offered);
    // Ends up as the last drive offered, which is the only one when scan.offered is 1; it is not
    // used otherwise.
    if (d.offered) only = d.drive;
  }
  if (scan.offered == 0) {
    WouldStop("no-drive", "drive: none has more than " + std::to_string(Product.requiredFreeBytes) +
                              " bytes free");
    return 0;
  }
  if (std::optional<char> answered = GivenAnswers().drive) {
    // The inverse of Letter: 'C' becomes 3. The answered drive counts only if the scan offers it,
    // so a drive without enough room is refused even when named.
    auto drive = static_cast<std::uint8_t>(*answered - 'A' + 1);
    for (int i = 0; i < scan.count; ++i) {
      const ScannedDrive& d = scan.drives[static_cast<std::size_t>(i)];
      if (d.drive == drive && d.offered) {
        Judged("drive " + Letter(drive) + " would be taken, as the answers say");
        return drive;
      }
    }
    WouldStop("no-drive", "drive " + Letter(drive) + " of the answers is not offered");
    return 0;
  }
  if (scan.offered == 1) {
    Judged("drive " + Letter(only) + " would be taken, the only one offered");
    return only;
  }
  WouldStop("unanswered",
            "drive: the answers name none, and " + std::to_string(scan.offered) + " are offered");
  return 0;
}

// Three cases: the directory exists, something else stands in its place, or it would have to be
// created. A path that fails to resolve is treated like a missing one and judged by the drive's
// root. Sets the shared TargetDir on the way.
void CheckTarget(std::uint8_t drive) {
  TargetDir =
      devices::Char(static_cast<std::uint8_t>('A' + drive - 1)) + ":\\"_cp + Product.directory;
  std::string dir = devices::LogText(TargetDir);
  devices::Resolved r = devices::ResolvePath(TargetDir);
  devices::HostKind kind = devices::HostFileKind(r.hostPath);
  if (r.failure == 0 && kind == devices::HostKind::kDirectory) {
    if (GivenAnswers().installIntoExisting)
      Judged("target " + dir + " exists host=" + devices::Quoted(r.hostPath) +
             "; the answers say to install into it");
    else
      WouldStop("cancelled", "target " + dir + " exists host=" + devices::Quoted(r.hostPath) +
                                 ", and the answers say existing-directory = cancel");
    // The hold is taken only to learn whether it can be had, and given back at once. This runs
    // even when the answers already cancel, so the log shows both findings. A holder still 0 means
    // that its pid is not known.
    int holder = 0;
    devices::HoldDirectory(TargetDir, holder);
    bool held = devices::IOResult() != 0;
    devices::ReleaseDirectory();
    if (held)
      WouldStop("held", "target " + dir + " is held by another installation" +
                            (holder > 0 ? " (pid " + std::to_string(holder) + ")"
                                        : std::string(" (the host does not tell which)")));
    return;
  }
  if (r.failure == 0 && kind != devices::HostKind::kMissing) {
    WouldStop("write-error", "target " + dir + " host=" + devices::Quoted(r.hostPath) +
                                 " is there but no directory");
    return;
  }
  std::string root = devices::Drives.drives[drive].hostDirectory;
  if (!devices::HostDirectoryWritable(root)) {
    WouldStop("write-error", "target " + dir + " could not be created in " + devices::Quoted(root) +
                                 ": " + std::strerror(errno));
    return;
  }
  Judged("target " + dir + " would be created host=" + devices::Quoted(r.hostPath));
}

// The bytes a tar archive's files hold once unpacked; -1 where it is no tar archive.
std::int64_t TarContents(devices::File& file, std::int64_t size) {
  constexpr std::int64_t kBlock = 512;
  std::int64_t total = 0;
  for (std::int64_t at = 0; at + kBlock <= size;) {
    unsigned char header[kBlock];
    devices::SeekRecord(file, static_cast<std::uint32_t>(at));
    if (devices::ReadRecords(file, header, kBlock) != kBlock || devices::IOResult() != 0) return -1;
    bool empty = true;
    for (unsigned char c : header) empty = empty && c == 0;
    // A block of zeros marks the end of the archive; what follows it is not counted.
    if (empty) return total;
    if (std::memcmp(header + 257, "ustar", 5) != 0) return -1;
    std::int64_t length = 0;
    // The size field has two forms. With the top bit of its first byte set, the remaining 11 bytes
    // are a big-endian binary number; otherwise it is octal text that ends at the first other
    // character, so "00000001750" is 1000.
    if (header[124] & 0x80) {
      for (int i = 125; i < 136; ++i) length = length * 256 + header[i];
    } else {
      for (int i = 124; i < 136 && header[i] >= '0' && header[i] <= '7'; ++i)
        length = length * 8 + (header[i] - '0');
    }
    char type = static_cast<char>(header[156]);
    // Only regular files add to the total. Directories, links and extension headers do not, but
    // their length still counts for the step to the next header.
    if (type == '0' || type == '\0' || type == '7') total += length;
    // Contents are padded to whole blocks: a length of 1000 takes 2 blocks, so the next header is
    // 512 + 1024 = 1536 bytes further on.
    at += kBlock + (length + kBlock - 1) / kBlock * kBlock;
  }
  return total;
}

bool IsArchive(const devices::Text<12>& dest) {
  for (const devices::Text<12>& a : Product.archives)
    if (a == dest) return true;
  return false;
}

// Opens every file of the installation in turn and goes on after a bad one, so that one run
// reports them all. With drive 0 the files are still judged and only the room is left out.
void CheckMedium(std::uint8_t drive) {
  std::int64_t copied = 0, unpacked = 0;
  bool unknown = false;
  for (const InstallFile& row : InstallFiles) {
    String source = SourceDir + row.sourceName;
    std::string name = devices::LogText(source);
    devices::File file;
    // Records of one byte, so that sizes, seeks and reads all count in bytes.
    devices::OpenFileToRead(file, source, 1);
    if (std::uint16_t status = devices::IOResult(); status != 0) {
      if (GivenAnswers().waitForMissingSource)
        Judged("source " + name + " cannot be opened: a person would be asked for the diskette \"" +
               devices::LogText(row.diskName) + "\"");
      else
        WouldStop("read-error", "source " + name + " cannot be opened (DOS status " +
                                    std::to_string(status) + ")");
      // A file that cannot be opened adds nothing to the sums, so the room below covers only the
      // files that were read.
      continue;
    }
    std::int64_t size = devices::FileSize(file);
    devices::IOResult();
    copied += size;
    std::string checked = "no checksum list";
    // A differing checksum would stop the installation; a file that the list does not name is only
    // noted in the log.
    if (const devices::Hash128* expected = ListedHash(devices::ToUtf8(row.sourceName))) {
      devices::StartHash();
      devices::HashFileBytes(file, 0, static_cast<std::uint64_t>(size));
      bool same = devices::FinishHash() == *expected;
      checked = same ? "checksum=ok" : "checksum=differs";
      if (!same)
        WouldStop("read-error", "source " + name + " differs from its line in " +
                                    devices::ToUtf8(ChecksumListName()));
    } else if (ChecksumListThere) {
      checked = "checksum=not listed";
    }
    // An archive needs room twice, for its copy and for its unpacked files. One that TarContents
    // cannot read adds only its copy, and the room line then says so.
    if (IsArchive(row.destName)) {
      std::int64_t contents = TarContents(file, size);
      if (contents < 0)
        unknown = true;
      else
        unpacked += contents;
    }
    devices::CloseFile(file);
    devices::IOResult();
    Judged("source " + name + " bytes=" + std::to_string(size) + " " + checked);
  }
  if (drive == 0) return;
  std::int64_t free = devices::DiskFree(drive);
  std::string room = "room on " + Letter(drive) + " copy=" + std::to_string(copied) +
                     " unpacked=" + std::to_string(unpacked) +
                     (unknown ? " (and archives that are no tar archives)" : "") +
                     " free=" + std::to_string(free);
  // Copies of 3000 bytes and contents of 5000 need 8000 free: exactly 8000 passes, 7999 is
  // no-room.
  if (copied + unpacked > free)
    WouldStop("no-room", room);
  else
    Judged(room);
}

}  // namespace

// The list is read first because CheckMedium looks hashes up in it, and the source directory is
// found before any source name is built. The reason noted at the end is the first one met, or null
// if nothing would stop.
void CheckInstallation() {
  stopReason = nullptr;
  devices::RunTimeStart();
  devices::ConsoleStart();
  Judged("begins: nothing is written on any drive");
  // A required list that is missing, or a help file that differs, refuses here.
  ReadChecksumList(ChecksumsRequired());
  FindSourceDir();
  std::uint8_t drive = CheckDrive();
  // Without a drive there is no target path to form, but the medium is still checked.
  if (drive != 0) CheckTarget(drive);
  CheckMedium(drive);
  // A list that cannot be read or is damaged: its report, the read error's ending.
  ReportDamagedList();
  devices::NoteReason(stopReason);
  devices::Halt(stopReason ? 0 : 1);
}

}  // namespace installer
