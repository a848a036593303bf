// Whole files for the build tools: read into a string or written from one in one go.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace tools {

// The file opened in the mode; null, with the system's reason in 'why', when it cannot be.
inline std::FILE* OpenWholeFile(const std::filesystem::path& path, const char* mode,
                                std::string& why) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) why = std::strerror(errno);
  return f;
}

// On failure 'why' holds the system's reason.
inline bool ReadWholeFile(const std::filesystem::path& path, std::string& content,
                          std::string& why) {
  std::FILE* f = OpenWholeFile(path, "rb", why);
  if (!f) return false;
  content.clear();
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  bool ok = !std::ferror(f);
  if (!ok) why = std::strerror(errno);
  std::fclose(f);
  return ok;
}

// A failing close counts: it may be the first word of a full disk.
inline bool WriteWholeFile(const std::filesystem::path& path, const std::string& content,
                           std::string& why) {
  std::FILE* f = OpenWholeFile(path, "wb", why);
  if (!f) return false;
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  if (!ok) why = std::strerror(errno);
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  return ok;
}

}  // namespace tools
