// Writes one archive of the demo medium: a ustar archive (as tar reads and writes it) of the
// files named, then a data file T3DATA.<PART> of a fixed pseudo-random sequence that brings the
// archive to exactly BYTES. The same arguments always give the same bytes: every member has
// the same time stamp (SOURCE_DATE_EPOCH where it is set) and owner.
//
//   make_archive FILE BYTES PART [NAME=PATH ...]
//   make_archive --plain FILE BYTES PART
//
// BYTES is a multiple of 512, the size of a tar block, and leaves room for the files named.
// With --plain the file is no archive, only the sequence after a short header, of any size:
// for the tests of the copy, whose sizes fall on and beside the block boundaries.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kBlock = 512;
// The members' time stamp: SOURCE_DATE_EPOCH where it is set (a package build's own date),
// else 2026-01-01 00:00 UTC.
constexpr unsigned long kTimeStamp = 1767225600;
unsigned long timeStamp = kTimeStamp;

struct Member {
  std::string name;
  std::string path;  // empty: the generated data file
  std::uint64_t size = 0;
  unsigned mode = 0644;
};

std::uint64_t Blocks(std::uint64_t bytes) {
  return (bytes + kBlock - 1) / kBlock;
}

// Digits with a leading zero fill and a terminating NUL, as ustar writes numbers.
void Octal(char* field, std::size_t width, std::uint64_t value) {
  field[width - 1] = '\0';
  for (std::size_t i = width - 1; i-- > 0; value >>= 3)
    field[i] = static_cast<char>('0' + (value & 7));
}

std::vector<unsigned char> Header(const Member& m) {
  std::vector<unsigned char> h(kBlock, 0);
  char* c = reinterpret_cast<char*>(h.data());
  std::memcpy(c, m.name.data(), m.name.size());  // name: at most 100 bytes, checked before
  Octal(c + 100, 8, m.mode);
  Octal(c + 108, 8, 0);  // uid
  Octal(c + 116, 8, 0);  // gid
  Octal(c + 124, 12, m.size);
  Octal(c + 136, 12, timeStamp);
  c[156] = '0';  // a regular file
  std::memcpy(c + 257, "ustar", 6);
  std::memcpy(c + 263, "00", 2);
  std::memcpy(c + 265, "root", 4);
  std::memcpy(c + 297, "root", 4);
  // The checksum counts its own field as eight blanks.
  std::memset(c + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char b : h) sum += b;
  Octal(c + 148, 7, sum);
  c[155] = ' ';
  return h;
}

bool Put(std::FILE* out, const void* data, std::size_t n) {
  return std::fwrite(data, 1, n, out) == n;
}

bool PutFile(std::FILE* out, const Member& m) {
  std::FILE* in = std::fopen(m.path.c_str(), "rb");
  if (!in) return false;
  std::vector<unsigned char> buffer(1 << 16);
  std::uint64_t left = m.size;
  bool ok = true;
  while (ok && left > 0) {
    std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
    if (n == 0) ok = false;
    if (n > left) n = static_cast<std::size_t>(left);
    ok = ok && Put(out, buffer.data(), n);
    left -= n;
  }
  std::fclose(in);
  return ok;
}

bool PutData(std::FILE* out, std::uint64_t size, unsigned part) {
  std::uint64_t x = 0x9E3779B97F4A7C15ull * (part + 1);
  std::vector<unsigned char> block(1 << 20);
  std::uint64_t written = 0;
  while (written < size) {
    std::size_t n = block.size();
    if (size - written < n) n = static_cast<std::size_t>(size - written);
    for (std::size_t i = 0; i < n; i += 8) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      for (std::size_t k = 0; k < 8 && i + k < n; ++k)
        block[i + k] = static_cast<unsigned char>(x >> (8 * k));
    }
    if (!Put(out, block.data(), n)) return false;
    written += n;
  }
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_archive: %s\n", message.c_str());
  return 1;
}

int Plain(const char* path, std::uint64_t size, unsigned part) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return Fail(std::string(path) + ": " + std::strerror(errno));
  std::string header = "TAVOREN V3.0 Archiv, Teil " + std::to_string(part) + "\r\n\x1a";
  std::size_t lead = static_cast<std::size_t>(std::min<std::uint64_t>(header.size(), size));
  bool ok = Put(out, header.data(), lead) && PutData(out, size - lead, part);
  if (std::fclose(out) != 0) ok = false;
  if (!ok) return Fail(std::string(path) + ": " + std::strerror(errno));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
  if (plain) {
    --argc;
    ++argv;
  }
  if (argc < 4 || (plain && argc != 4)) {
    std::fprintf(stderr, "usage: make_archive [--plain] FILE BYTES PART [NAME=PATH ...]\n");
    return 2;
  }
  const char* path = argv[1];
  std::uint64_t size = std::strtoull(argv[2], nullptr, 10);
  unsigned part = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  if (plain) return Plain(path, size, part);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    // A date that is not a number of seconds (in ustar's eleven octal digits) is refused, not
    // replaced by another one.
    char* end = nullptr;
    errno = 0;
    unsigned long long seconds = std::strtoull(epoch, &end, 10);
    if (errno != 0 || *end != '\0' || *epoch < '0' || *epoch > '9' || seconds > 077777777777ull)
      return Fail(std::string("SOURCE_DATE_EPOCH=") + epoch + ": not a number of seconds");
    timeStamp = static_cast<unsigned long>(seconds);
  }
  if (size % kBlock != 0) return Fail(std::string(argv[2]) + " bytes: not a multiple of 512");

  std::vector<Member> members;
  for (int i = 4; i < argc; ++i) {
    std::string arg = argv[i];
    std::size_t eq = arg.find('=');
    struct stat st {};
    if (eq == std::string::npos || eq == 0 || eq > 100)
      return Fail(arg + ": NAME=PATH expected, NAME at most 100 bytes");
    Member m{arg.substr(0, eq), arg.substr(eq + 1)};
    if (stat(m.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return Fail(m.path + ": not a readable file");
    m.size = static_cast<std::uint64_t>(st.st_size);
    m.mode = (st.st_mode & 0111) ? 0755 : 0644;
    members.push_back(m);
  }
  // What the files take, with the data file's header and the two empty blocks at the end.
  std::uint64_t used = 3 * kBlock;
  for (const Member& m : members) used += kBlock + Blocks(m.size) * kBlock;
  if (used > size)
    return Fail(std::string(path) + ": " + std::to_string(size) + " bytes are too few; at least " +
                std::to_string(used) + " are needed");
  Member data{"T3DATA." +
                  std::string(part < 10    ? "00"
                              : part < 100 ? "0"
                                           : "") +
                  std::to_string(part),
              ""};
  data.size = size - used;
  members.push_back(data);

  std::FILE* out = std::fopen(path, "wb");
  if (!out) return Fail(std::string(path) + ": " + std::strerror(errno));
  bool ok = true;
  const std::vector<unsigned char> zeros(2 * kBlock, 0);
  for (const Member& m : members) {
    ok = ok && Put(out, Header(m).data(), kBlock);
    ok = ok && (m.path.empty() ? PutData(out, m.size, part) : PutFile(out, m));
    ok = ok && Put(out, zeros.data(), static_cast<std::size_t>(Blocks(m.size) * kBlock - m.size));
  }
  ok = ok && Put(out, zeros.data(), zeros.size());
  if (std::fclose(out) != 0) ok = false;
  if (!ok) return Fail(std::string(path) + ": " + std::strerror(errno));
  return 0;
}
