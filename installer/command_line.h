// What the program reads from its command line before anything else starts: --help (-h) and
// --version, answered at once, and the options of a run. An unknown argument starting with
// '-' is refused; any other argument is ignored.
#pragma once

#include <optional>
#include <string>

namespace installer {

struct Options {
  std::optional<std::string> answers;  // --answers FILE: the answers of an unattended run
  std::optional<std::string> record;   // --record FILE: the answers given, written at the end
  std::optional<std::string> log;      // --log FILE: a line per event, appended
  bool noScreen = false;               // --no-screen: nothing drawn, plain lines instead
};

enum class CommandLine {
  kRun,               // go on with the options read
  kAnswered,          // --help or --version was printed: end with status 0
  kAnswerNotWritten,  // ... but could not be written (the reason on standard error): status 2
  kRefused,           // a message is on standard error: end with status 0
};

// Reads the arguments into 'options'. The first of --help, -h and --version is answered on
// standard output whatever else is given; otherwise a mistake is refused on standard error.
CommandLine ReadCommandLine(int argc, char** argv, Options& options);

}  // namespace installer
