// What the program reads on its command line before anything else starts: the answers to
// --help (-h) and --version, and the options that change how the installation runs.
#pragma once

#include <string>

namespace installer {

// Prints the answer to the first of --help, -h and --version among the arguments on standard
// output and gives true; false when there is none (the installation then starts).
bool AnswerCommandLine(int argc, char** argv);

// Where the host path of the target directory goes after a completed installation (from
// --output-fd N); -1 for nowhere.
extern int OutputFd;

// Reads the options among the arguments: --output-fd N (also --output-fd=N), N an open
// descriptor from 3 on, open for writing. Gives false with the reason in 'error' for a bad
// value; other arguments are left alone.
bool ReadOptions(int argc, char** argv, std::string& error);

}  // namespace installer
