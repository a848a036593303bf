// What the program reads from its command line before anything else starts: --help (-h) and
// --version, answered at once, and the options of a run. An unknown argument starting with
// '-' is refused; any other argument is ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace installer {

struct Options {
  std::optional<std::string> answers;   // --answers FILE: the answers of an unattended run
  std::optional<std::string> record;    // --record FILE: the answers given, written at the end
  std::optional<std::string> log;       // --log FILE: a line per event, appended
  bool noScreen = false;                // --no-screen: nothing drawn, plain lines instead
  bool requireChecksums = false;        // --require-checksums: a medium without a list refused
  bool check = false;                   // --check: judged, nothing written on any drive
  std::optional<std::string> outputFd;  // --output-fd N: where the target's host path goes
};

enum class CommandLine {
  kRun,               // go on with the options read
  kAnswered,          // --help or --version was printed: end with status 0
  kAnswerNotWritten,  // ... but could not be written (the reason on standard error): status 2
  kRefused,           // a message is on standard error: end with status 0
};

// Where the host path of the target directory goes after a completed installation (from
// --output-fd N); -1 for nowhere.
extern int OutputFd;

// Takes N of --output-fd: a descriptor from 3 on, open for writing. False with the reason in
// 'error' for anything else (not a number, one of the terminal's 0 to 2, not open, read-only).
bool SetOutputFd(std::string_view value, std::string& error);

// Reads the arguments into 'options'. The first of --help, -h and --version is answered on
// standard output whatever else is given; otherwise a mistake is refused on standard error.
CommandLine ReadCommandLine(int argc, char** argv, Options& options);

}  // namespace installer
