// Writes the medium's checksum list: for each file named, the line xxh128sum writes for it
// (the XXH3 128-bit hash in 32 hex digits, two spaces, the name as given), on standard output.
// The medium is made where xxh128sum itself may be missing; xxh128sum -c reads the list.
//
//   checksum_list FILE ...
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: checksum_list FILE ...\n");
    return 2;
  }
  std::vector<unsigned char> buffer(1 << 20);
  for (int i = 1; i < argc; ++i) {
    std::FILE* in = std::fopen(argv[i], "rb");
    if (!in) {
      std::fprintf(stderr, "checksum_list: %s: %s\n", argv[i], std::strerror(errno));
      return 1;
    }
    XXH3_state_t state;
    XXH3_128bits_reset(&state);
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
      XXH3_128bits_update(&state, buffer.data(), n);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
      std::fprintf(stderr, "checksum_list: %s: cannot be read\n", argv[i]);
      return 1;
    }
    XXH128_hash_t h = XXH3_128bits_digest(&state);
    std::printf("%016llx%016llx  %s\n", static_cast<unsigned long long>(h.high64),
                static_cast<unsigned long long>(h.low64), argv[i]);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
