// What the program answers on its command line before anything else starts: --help (-h) and
// --version. Every other argument is ignored.
#pragma once

namespace installer {

// Prints the answer to the first of --help, -h and --version among the arguments on standard
// output and gives true; false when there is none (the installation then starts).
bool AnswerCommandLine(int argc, char** argv);

}  // namespace installer
