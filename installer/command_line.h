// What the program answers on its command line before anything else starts: --help (-h) and
// --version. Every other argument is ignored.
#pragma once

#include <optional>

namespace installer {

// Prints the answer to the first of --help, -h and --version among the arguments on standard
// output and gives the exit status: 0, or 2 where the answer could not be written (the reason
// on standard error). Nothing when there is none (the installation then starts).
std::optional<int> AnswerCommandLine(int argc, char** argv);

}  // namespace installer
