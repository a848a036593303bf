#include "devices/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "devices/host_sync.h"
#include "devices/io_status.h"

namespace devices {

DriveTable Drives;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxPath = 79;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::vector<std::string> SplitDos(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (IsSeparator(c)) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// ".", ".." and empty names folded away; ".." never climbs above the root.
std::vector<std::string> Normalise(const std::vector<std::string>& parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(p);
  }
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpCase(static_cast<std::uint8_t>(a[i])) != UpCase(static_cast<std::uint8_t>(b[i])))
      return false;
  return true;
}

// The entry of a host directory that a DOS name means: the exact name, else the first entry
// equal but for case. Empty when there is none.
std::string MatchName(const std::string& dir, const std::string& cp437Name) {
  std::string exact = Cp437ToUtf8(cp437Name);
  struct stat st;
  if (lstat((dir + "/" + exact).c_str(), &st) == 0) return exact;
  std::string found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (SameIgnoringCase(Utf8ToCp437(name), cp437Name)) {
        found = name;
        break;
      }
    }
    closedir(d);
  }
  return found;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string JoinDos(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& p : parts) s += "\\" + p;
  return s;
}

struct Parsed {
  std::uint16_t failure = 0;
  std::uint8_t drive = 0;
  std::vector<std::string> parts;  // normalised, from the drive's root
};

Parsed Parse(const String& dosPath) {
  std::string_view path = dosPath.view();
  if (auto nul = path.find('\0'); nul != std::string_view::npos) path = path.substr(0, nul);
  if (path.size() > kMaxPath) path = path.substr(0, kMaxPath);
  Parsed p;
  p.drive = Drives.current;
  if (path.size() >= 2 && path[1] == ':') {
    std::uint8_t letter = UpCase(static_cast<std::uint8_t>(path[0]));
    if (letter < 'A' || letter > 'Z') {
      p.failure = kInvalidDrive;
      return p;
    }
    p.drive = letter - 'A' + 1;
    path.remove_prefix(2);
  }
  if (p.drive < 1 || p.drive > 26 || Drives.drives[p.drive].hostDirectory.empty()) {
    p.failure = kInvalidDrive;
    return p;
  }
  std::vector<std::string> parts;
  if (path.empty() || !IsSeparator(path[0]))
    parts = SplitDos(Drives.drives[p.drive].currentDir.view());
  auto rest = SplitDos(path);
  parts.insert(parts.end(), rest.begin(), rest.end());
  p.parts = Normalise(parts);
  return p;
}

Resolved ResolveParsed(const Parsed& p) {
  Resolved r;
  if (p.failure) {
    r.failure = p.failure;
    return r;
  }
  std::string host = Drives.drives[p.drive].hostDirectory;
  bool exists = true;
  for (std::size_t i = 0; i < p.parts.size(); ++i) {
    bool last = i + 1 == p.parts.size();
    const std::string asGiven = Cp437ToUtf8(p.parts[i]);  // the name for a new file or directory
    if (exists) {
      if (!IsDirectory(host)) {
        exists = false;
      } else {
        std::string name = MatchName(host, p.parts[i]);
        if (!name.empty()) {
          host += "/" + name;
          continue;
        }
        if (last) {
          host += "/" + asGiven;
          r.hostPath = host;
          r.parentExists = true;
          return r;
        }
        exists = false;
      }
    }
    host += "/" + asGiven;
  }
  r.hostPath = host;
  r.parentExists = exists && (p.parts.empty() || IsDirectory(fs::path(host).parent_path()));
  return r;
}

bool Inside(const std::string& dir, const std::string& path, std::string& rest) {
  if (path == dir) {
    rest.clear();
    return true;
  }
  std::string prefix = dir == "/" ? dir : dir + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  rest = path.substr(prefix.size());
  return true;
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? path : p.string();
}

std::string DosFromHostRest(const std::string& rest) {
  std::string dos;
  for (auto& part : SplitDos(rest))
    if (!part.empty()) dos.append("\\").append(Utf8ToCp437(part));
  return dos;
}

// The environment's two lists of "X=value;Y=value" entries.
enum class EntryList { kDriveDirectories, kFreeBytes };

// Takes one entry of the list: the drive (1..26), the text after '=' and the whole entry.
bool TakeEntry(EntryList list, int drive, const std::string& value, const std::string& entry,
               std::string& error);

// Takes the entries in turn; empty entries are skipped.
bool ParseEntries(const char* text, EntryList list, std::string& error) {
  const char* name = list == EntryList::kDriveDirectories ? "DOS_DRIVES" : "DOS_FREE";
  std::string s = text;
  std::size_t start = 0;
  std::string named[27];  // the entry that named each drive: a second one is a mistake
  while (start <= s.size()) {
    std::size_t end = s.find(';', start);
    if (end == std::string::npos) end = s.size();
    std::string entry = s.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    std::size_t eq = entry.find('=');
    char letter = eq == 1 ? static_cast<char>(UpCase(static_cast<std::uint8_t>(entry[0]))) : 0;
    if (eq == std::string::npos) {
      error = std::string(name) + ": entry \"" + entry + "\" has no '='";
      return false;
    }
    if (letter < 'A' || letter > 'Z') {
      error = std::string(name) + ": entry \"" + entry + "\" does not name a drive letter A to Z";
      return false;
    }
    int drive = letter - 'A' + 1;
    if (!named[drive].empty()) {
      error = std::string(name) + ": drive " + letter + ": is named twice (\"" + named[drive] +
              "\" and \"" + entry + "\")";
      return false;
    }
    named[drive] = entry;
    if (!TakeEntry(list, drive, entry.substr(eq + 1), entry, error)) return false;
  }
  return true;
}

bool TakeDriveDirectory(int drive, const std::string& dir, const std::string& entry,
                        std::string& error) {
  if (dir.empty() || !IsDirectory(dir)) {
    error = "DOS_DRIVES: entry \"" + entry + "\" names no existing directory";
    return false;
  }
  Drives.drives[drive].hostDirectory = Canonical(dir);
  return true;
}

bool TakeFreeBytes(int drive, const std::string& value, const std::string& entry,
                   std::string& error) {
  char* end = nullptr;
  errno = 0;
  long long n = value.empty() ? -1 : std::strtoll(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || errno != 0 || n < 0) {
    error = "DOS_FREE: entry \"" + entry + "\" is not a number of bytes";
    return false;
  }
  Drives.drives[drive].free = n;
  return true;
}

bool TakeEntry(EntryList list, int drive, const std::string& value, const std::string& entry,
               std::string& error) {
  return list == EntryList::kDriveDirectories ? TakeDriveDirectory(drive, value, entry, error)
                                              : TakeFreeBytes(drive, value, entry, error);
}

// The program's own file, as a path on the first drive that holds it (code page 437, not cut).
std::string ProgramPathOnDrives(const std::string& program) {
  for (int d = 1; d <= 26; ++d) {
    std::string rest;
    const std::string& dir = Drives.drives[d].hostDirectory;
    if (!dir.empty() && Inside(dir, program, rest))
      return std::string(1, static_cast<char>('A' + d - 1)) + ":" + DosFromHostRest(rest);
  }
  return std::string();
}

// The program's folder as a DOS path, as given and in upper case, must lead back to that
// folder: a host name with a backslash, with characters code page 437 lacks, or equal but for
// case to a sibling's names another folder or none, and the files beside the program would be
// asked for as a missing diskette for ever or, worse, taken from that other folder.
bool ProgramFolderNamedByItsPath(const std::string& dosPath, const std::string& programDir,
                                 std::string& error) {
  std::string folder = dosPath.substr(0, dosPath.rfind('\\') + 1);
  for (const std::string& path : {folder, UpperCase(folder)}) {
    Resolved r = ResolveParsed(Parse(String(path)));
    if (r.failure == 0 && Canonical(r.hostPath) == programDir) continue;
    std::string drive = dosPath.substr(0, 2);
    error = "the program's folder " + programDir + " cannot be named as a DOS path on drive " +
            drive + ": " + Cp437ToUtf8(path) +
            " names another folder or none (a name with a backslash, with characters outside "
            "code page 437, or equal but for case to another's); rename it or let DOS_DRIVES "
            "name drive " +
            drive + " closer to the program";
    return false;
  }
  return true;
}

// The program's files are named by DOS paths beside it: the program's own and an 8.3 name in
// its directory must fit in a DOS path, or every name would be cut into a wrong one.
bool ProgramPathFits(const std::string& dosPath, std::string& error) {
  constexpr std::size_t kLongestName = 12;  // NAME1234.EXT
  std::size_t directory = dosPath.rfind('\\') + 1;
  if (dosPath.size() <= kMaxPath && directory + kLongestName <= kMaxPath) return true;
  std::string drive = dosPath.substr(0, 2);
  error = "the program's path on drive " + drive + ", " + Cp437ToUtf8(dosPath) +
          ", is too long: it and the files beside it need DOS paths of at most " +
          std::to_string(kMaxPath) + " characters; let DOS_DRIVES name drive " + drive +
          " closer to the program";
  return false;
}

// The DOS path leads to the host directory, as given and in upper case: a name with a
// backslash, with characters code page 437 lacks, or equal but for case to a sibling's may
// name another directory or none.
bool LeadsBackTo(const std::string& dosPath, const std::string& hostDir) {
  for (const std::string& path : {dosPath, UpperCase(dosPath)}) {
    Resolved r = ResolveParsed(Parse(String(path)));
    if (r.failure != 0 || Canonical(r.hostPath) != hostDir) return false;
  }
  return true;
}

// The current drive and directory: the host's working directory where a drive holds it (the
// drive closest to it) under a DOS path that leads back to it, else the program's own: files
// looked for there must not come from a sibling that reads the same.
void ChooseCurrentDirectory(const std::string& workingDir) {
  std::string cwd = Canonical(workingDir);
  std::size_t best = 0;
  for (int d = 1; d <= 26; ++d) {
    std::string rest;
    const std::string& dir = Drives.drives[d].hostDirectory;
    if (dir.empty() || !Inside(dir, cwd, rest) || dir.size() + 1 <= best) continue;
    std::string dosDir = DosFromHostRest(rest);
    if (!LeadsBackTo(
            std::string(1, static_cast<char>('A' + d - 1)) + ":" + (dosDir.empty() ? "\\" : dosDir),
            cwd))
      continue;
    best = dir.size() + 1;
    Drives.current = static_cast<std::uint8_t>(d);
    Drives.drives[d].currentDir = String(dosDir);
  }
  if (Drives.current != 0) return;
  std::string_view p = Drives.programPath.view();
  Drives.current = static_cast<std::uint8_t>(p[0] - 'A' + 1);
  std::string dir(p.substr(2, p.rfind('\\') - 2));
  Drives.drives[Drives.current].currentDir = String(dir);
}

// DOS gives the hard disks the letters from C: on without a gap, and programs look for them
// that way, from C: up to the first letter with no drive: a map with no hard disk, or with
// one after a gap, would only show later that no drive can be offered.
bool HardDisksReachable(std::string& error) {
  int first = 0, gap = 0;
  std::string unreachable;
  for (int d = 3; d <= 26; ++d) {
    bool mapped = !Drives.drives[d].hostDirectory.empty();
    if (mapped && first == 0) first = d;
    if (!mapped && gap == 0) gap = d;
    if (mapped && gap != 0)
      unreachable +=
          std::string(unreachable.empty() ? "" : ", ") + static_cast<char>('A' + d - 1) + ":";
  }
  if (first == 0) {
    error = "DOS_DRIVES names no hard-disk drive (C: to Z:)";
    return false;
  }
  if (unreachable.empty()) return true;
  error =
      "DOS_DRIVES: the hard disks are looked for from C: up to the first letter without a "
      "drive (" +
      std::string(1, static_cast<char>('A' + gap - 1)) + ":), so " + unreachable +
      " would never be offered; name the hard disks from C: on without a gap";
  return false;
}

}  // namespace

bool ConfigureDrives(const char* dosDrives, const char* dosFree, const std::string& programFile,
                     const std::string& workingDir, std::string& error) {
  Drives = DriveTable{};
  std::string program = Canonical(programFile);
  std::string programDir = fs::path(program).parent_path().string();
  if (dosDrives) {
    if (!ParseEntries(dosDrives, EntryList::kDriveDirectories, error)) return false;
  } else if (const char* home = std::getenv("HOME"); home && *home && IsDirectory(home)) {
    Drives.drives[3].hostDirectory = Canonical(home);
  } else {
    // Without C: no drive could be offered, and the screen would not say why.
    error = home && *home
                ? "HOME (" + std::string(home) + ") is no directory; name the drives in DOS_DRIVES"
                : "HOME is not set; name the drives in DOS_DRIVES";
    return false;
  }
  if (Drives.drives[1].hostDirectory.empty()) Drives.drives[1].hostDirectory = programDir;
  if (dosFree && !ParseEntries(dosFree, EntryList::kFreeBytes, error)) return false;
  std::string programPath = ProgramPathOnDrives(program);
  if (programPath.empty()) {
    error = "the program's own directory " + programDir + " lies on no drive of DOS_DRIVES";
    return false;
  }
  if (!ProgramPathFits(programPath, error)) return false;
  if (!ProgramFolderNamedByItsPath(programPath, programDir, error)) return false;
  Drives.programPath = String(programPath);
  if (!HardDisksReachable(error)) return false;
  ChooseCurrentDirectory(workingDir);
  return true;
}

Resolved ResolvePath(const String& dosPath) {
  return ResolveParsed(Parse(dosPath));
}

std::int32_t DiskFree(std::uint8_t drive) {
  if (drive == 0) drive = Drives.current;
  if (drive < 1 || drive > 26) return -1;
  const DriveEntry& d = Drives.drives[drive];
  if (d.hostDirectory.empty()) return -1;
  long long bytes;
  if (d.free) {
    bytes = *d.free;
  } else {
    struct statvfs st;
    if (statvfs(d.hostDirectory.c_str(), &st) != 0) return -1;
    bytes = static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
  }
  return static_cast<std::int32_t>(std::min<long long>(bytes, INT32_MAX));
}

void ChangeDir(const String& path) {
  Parsed p = Parse(path);
  if (p.failure) {
    SetIOStatus(p.failure);
    return;
  }
  Drives.current = p.drive;
  Resolved r = ResolveParsed(p);
  if (!IsDirectory(r.hostPath)) {
    SetIOStatus(kPathNotFound);
    return;
  }
  std::vector<std::string> upper;
  for (auto& part : p.parts) upper.push_back(UpperCase(part));
  Drives.drives[p.drive].currentDir = String(JoinDos(upper));
}

bool ResolveInExistingDirectory(const String& dosPath, std::string& hostPath) {
  Resolved r = ResolvePath(dosPath);
  if (r.failure || !r.parentExists) {
    SetIOStatus(r.failure ? r.failure : kPathNotFound);
    return false;
  }
  hostPath = r.hostPath;
  return true;
}

void MakeDir(const String& path) {
  std::string host;
  if (!ResolveInExistingDirectory(path, host)) return;
  if (mkdir(host.c_str(), 0777) != 0) {
    SetIOStatus(errno == ENOENT ? kPathNotFound : DosCodeForErrno(errno, false));
    return;
  }
  // The new directory's entry goes to the disk now, so that files synced into it later are
  // found after a power cut. Where it cannot be, the directory is not made: it is empty, and
  // a report that it could not be made must be true.
  std::string parent = fs::path(host).parent_path().string();
  int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // for the fallback only
  bool synced = SyncDirectory(parent.empty() ? "/" : parent, fd);
  int error = errno;
  if (fd >= 0) ::close(fd);
  if (!synced) {
    ::rmdir(host.c_str());
    SetIOStatus(DosCodeForErrno(error, true));
  }
}

String CurrentDirectory() {
  String s;
  if (Drives.current == 0) return s;
  s.Append(static_cast<std::uint8_t>('A' + Drives.current - 1));
  s.Append(':');
  const String& dir = Drives.drives[Drives.current].currentDir;
  if (dir.empty()) s.Append('\\');
  s.Append(dir);
  return s;
}

String ProgramPath() {
  return Drives.programPath;
}

}  // namespace devices
