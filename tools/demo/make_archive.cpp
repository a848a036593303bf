// Writes a sample archive for the demo medium and the benchmark: a short header, then bytes
// of a fixed pseudo-random sequence, so that the same arguments always give the same file.
//
//   make_archive FILE BYTES PART
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE BYTES PART\n", argv[0]);
    return 2;
  }
  const char* path = argv[1];
  unsigned long long size = std::strtoull(argv[2], nullptr, 10);
  unsigned part = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
  std::FILE* out = std::fopen(path, "wb");
  if (!out) {
    std::perror(path);
    return 1;
  }
  std::string header = "TAVOREN V3.0 Archiv, Teil " + std::to_string(part) + "\r\n\x1a";
  std::uint64_t x = 0x9E3779B97F4A7C15ull * (part + 1);
  std::vector<unsigned char> block(1 << 20);
  unsigned long long written = 0;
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
    if (written == 0)
      for (std::size_t i = 0; i < header.size() && i < n; ++i)
        block[i] = static_cast<unsigned char>(header[i]);
    if (std::fwrite(block.data(), 1, n, out) != n) {
      std::perror(path);
      return 1;
    }
    written += n;
  }
  if (std::fclose(out) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}
