// helpc: the help compiler.
//   helpc [-o BASE] SOURCE    writes BASE.HIX and BASE.HLP (BASE defaults to HELP)
//   helpc --dump | -d [BASE]  prints BASE.HIX and BASE.HLP as help source
//   helpc --version | --help | -h
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/helpc/help_source.h"

namespace {

int Usage(std::ostream& out = std::cerr) {
  out << "usage: helpc [-o BASE] SOURCE     compile SOURCE to BASE.HIX and BASE.HLP\n"
         "       helpc --dump | -d [BASE]   print BASE.HIX and BASE.HLP as help source\n"
         "       helpc --version | --help | -h\n"
         "                                  print the version, or this\n"
         "BASE is HELP unless given; it may include a directory.\n";
  return 2;
}

// Whole files; on failure 'why' holds the system's reason.
bool ReadAll(const std::string& path, std::string& content, std::string& why) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  content.clear();
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  bool ok = !std::ferror(f);
  if (!ok) why = std::strerror(errno);
  std::fclose(f);
  return ok;
}

bool WriteAll(const std::string& path, const std::string& content, std::string& why) {
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  if (!ok) why = std::strerror(errno);
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  return ok;
}

void Print(const std::string& source, const helpc::HelpSourceMessage& m, const char* kind) {
  std::cerr << source;
  if (m.line > 0) std::cerr << ":" << m.line;
  std::cerr << ": " << kind << ": " << m.text << "\n";
}

int Dump(const std::string& base) {
  std::string index, text, why;
  for (auto [extension, content] : {std::pair{".HIX", &index}, std::pair{".HLP", &text}}) {
    if (!ReadAll(base + extension, *content, why)) {
      std::cerr << "helpc: cannot read " << base << extension << ": " << why << "\n";
      return 1;
    }
  }
  std::string source, error;
  bool ok = helpc::DumpHelpFiles(index, text, source, error);
  std::cout << source;
  if (!ok) {
    std::cerr << "helpc: " << base << ": " << error << "\n";
    return 1;
  }
  return 0;
}

int Compile(const std::string& sourcePath, const std::string& base) {
  std::string source, why;
  if (!ReadAll(sourcePath, source, why)) {
    std::cerr << "helpc: cannot read " << sourcePath << ": " << why << "\n";
    return 1;
  }
  helpc::HelpCompilation result = helpc::CompileHelpSource(source);
  for (const auto& w : result.warnings) Print(sourcePath, w, "warning");
  for (const auto& e : result.errors) Print(sourcePath, e, "error");
  if (!result.ok) return 1;
  for (auto [extension, content] :
       {std::pair{".HIX", &result.index}, std::pair{".HLP", &result.text}}) {
    if (!WriteAll(base + extension, *content, why)) {
      std::cerr << "helpc: cannot write " << base << extension << ": " << why << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = "HELP", source;
  bool dump = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--dump" || arg == "-d") {
      dump = true;
    } else if (arg == "-o") {
      if (++i == argc) return Usage();
      base = argv[i];
    } else if (arg == "-h" || arg == "--help") {
      Usage(std::cout);
      return 0;
    } else if (arg == "--version") {
      std::cout << "helpc " << PROGRAM_VERSION << "\n"
                << "The help compiler of the TAVOREN V3.0 installer.\n";
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (source.empty()) {
      source = arg;
    } else {
      return Usage();
    }
  }
  if (dump) return Dump(source.empty() ? base : source);
  if (source.empty()) return Usage();
  return Compile(source, base);
}
