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
#include "tools/whole_file.h"

namespace {

// Gives back 2, so a bad command line can end in "return Usage();". The --help path sends the text
// to standard output instead and drops the 2.
int Usage(std::ostream& out = std::cerr) {
  out << "usage: helpc [-o BASE] SOURCE     compile SOURCE to BASE.HIX and BASE.HLP\n"
         "       helpc --dump | -d [BASE]   print BASE.HIX and BASE.HLP as help source\n"
         "       helpc --version | --help | -h\n"
         "                                  print the version, or this\n"
         "BASE is HELP unless given; it may include a directory.\n";
  return 2;
}

// The status, unless what went to standard output did not get there: then a write error of
// its own, so that a caller never takes a lost answer or dump for one given.
int Answered(int status) {
  std::cout.flush();
  // std::cout has just handed its bytes to stdout, so fflush is what pushes them out. ferror and
  // the stream state also catch a write that failed earlier, when this last flush has nothing left
  // to do.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout) return status;
  std::cerr << "helpc: write error: " << std::strerror(errno) << "\n";
  return 2;
}

void Print(const std::string& source, const helpc::HelpSourceMessage& m, const char* kind) {
  std::cerr << source;
  if (m.line > 0) std::cerr << ":" << m.line;
  std::cerr << ": " << kind << ": " << m.text << "\n";
}

int Dump(const std::string& base) {
  std::string index, text, why;
  for (auto [extension, content] : {std::pair{".HIX", &index}, std::pair{".HLP", &text}}) {
    if (!tools::ReadWholeFile(base + extension, *content, why)) {
      std::cerr << "helpc: cannot read " << base << extension << ": " << why << "\n";
      return 1;
    }
  }
  std::string source, error;
  bool ok = helpc::DumpHelpFiles(index, text, source, error);
  // Goes out before 'ok' is looked at, so a caller must judge the dump by the exit status, not by
  // there being output.
  std::cout << source;
  if (!ok) {
    std::cerr << "helpc: " << base << ": " << error << "\n";
    return Answered(1);
  }
  return Answered(0);
}

int Compile(const std::string& sourcePath, const std::string& base) {
  std::string source, why;
  if (!tools::ReadWholeFile(sourcePath, source, why)) {
    std::cerr << "helpc: cannot read " << sourcePath << ": " << why << "\n";
    return 1;
  }
  helpc::HelpCompilation result = helpc::CompileHelpSource(source);
  for (const auto& w : result.warnings) Print(sourcePath, w, "warning");
  for (const auto& e : result.errors) Print(sourcePath, e, "error");
  // Warnings alone do not get here. Errors stop the run before the first write, leaving an
  // existing pair of files as it was.
  if (!result.ok) return 1;
  for (auto [extension, content] :
       {std::pair{".HIX", &result.index}, std::pair{".HLP", &result.text}}) {
    if (!tools::WriteWholeFile(base + extension, *content, why)) {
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
      // Steps onto the value, which is taken as it stands even if it starts with a dash; an -o at
      // the very end has none.
      if (++i == argc) return Usage();
      base = argv[i];
    } else if (arg == "-h" || arg == "--help") {
      Usage(std::cout);
      return Answered(0);
    } else if (arg == "--version") {
      std::cout << "helpc " << PROGRAM_VERSION << "\n"
                << "The help compiler of the TAVOREN V3.0 installer.\n";
      return Answered(0);
    } else if (!arg.empty() && arg[0] == '-') {
      // A lone "-" ends here too, so standard input cannot be named that way.
      return Usage();
    } else if (source.empty()) {
      source = arg;
    } else {
      return Usage();
    }
  }
  // When dumping, the plain argument is the base and wins over -o: "helpc -d out/HELP" reads
  // out/HELP.HIX and out/HELP.HLP.
  if (dump) return Dump(source.empty() ? base : source);
  if (source.empty()) return Usage();
  return Compile(source, base);
}
