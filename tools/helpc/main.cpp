// helpc: the help compiler.
//   helpc [-o BASE] SOURCE    writes BASE.HIX and BASE.HLP (BASE defaults to HELP)
//   helpc --dump BASE         prints BASE.HIX and BASE.HLP as help source
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/helpc/help_source.h"

namespace {

int Usage() {
  std::cerr << "usage: helpc [-o BASE] SOURCE   compile SOURCE to BASE.HIX and BASE.HLP"
               " (BASE: HELP)\n"
               "       helpc --dump BASE         print BASE.HIX and BASE.HLP as help source\n";
  return 2;
}

bool ReadAll(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  content = s.str();
  return !in.bad();
}

bool WriteAll(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  return static_cast<bool>(out);
}

void Print(const std::string& source, const helpc::HelpSourceMessage& m, const char* kind) {
  std::cerr << source;
  if (m.line > 0) std::cerr << ":" << m.line;
  std::cerr << ": " << kind << ": " << m.text << "\n";
}

int Dump(const std::string& base) {
  std::string index, text;
  if (!ReadAll(base + ".HIX", index)) {
    std::cerr << "helpc: cannot read " << base << ".HIX\n";
    return 1;
  }
  if (!ReadAll(base + ".HLP", text)) {
    std::cerr << "helpc: cannot read " << base << ".HLP\n";
    return 1;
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
  std::string source;
  if (!ReadAll(sourcePath, source)) {
    std::cerr << "helpc: cannot read " << sourcePath << "\n";
    return 1;
  }
  helpc::HelpCompilation result = helpc::CompileHelpSource(source);
  for (const auto& w : result.warnings) Print(sourcePath, w, "warning");
  for (const auto& e : result.errors) Print(sourcePath, e, "error");
  if (!result.ok) return 1;
  if (!WriteAll(base + ".HIX", result.index) || !WriteAll(base + ".HLP", result.text)) {
    std::cerr << "helpc: cannot write " << base << ".HIX or " << base << ".HLP\n";
    return 1;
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
      Usage();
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
