#include "installer/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace installer {

namespace {

constexpr const char* kHelp =
    R"(Usage: installer [--help | -h | --version]

Installs TAVOREN V3.0 in this terminal. It shows a welcome window, offers the
drives from C: on with more than 6,000,000 bytes free (at most five; one alone
is taken without asking), creates \T3 on the chosen drive and copies the four
archives TAVOREN3.001 to TAVOREN3.004 and BESTELL.DOC into it, with a progress
bar per file and one for the whole installation. Its dialogs are in German.

The program must sit beside the archives, on the installation medium: it looks
for them in the directory of its own file, whatever the current directory is.
When an archive cannot be opened it asks for the diskette that holds it, until
the file is there.

The terminal must have at least 80 x 25 cells; a smaller window shows a notice
and keys do nothing until it is large enough. Keys: the arrows move the bar
and Enter chooses; an item's highlighted letter chooses at once (the drive
letter in the drive menu); at the confirmation I installs, A or Esc cancels;
Enter or O confirms a message; F1 opens help and Esc closes it; Ctrl+C ends
the program at once. Where the terminal reports the mouse, a click on an item,
a button or a close box does what its key does.

Environment:
  DOS_DRIVES  the drives: "A=/path/to/medium;C=/path/to/target;D=..." gives each
              letter a host directory. A: is the program's own directory unless
              named. Without DOS_DRIVES, C: is the home directory ($HOME, which
              must then be set).
  DOS_FREE    free bytes to report for drives instead of the host's figure,
              e.g. "C=5999999;D=80000000".
  NO_COLOR    when set, the monochrome colour scheme.
  TERM        the terminal type, looked up in terminfo; one with fewer than
              8 colours gets the monochrome scheme.
  ESCDELAY    milliseconds after which a lone Esc byte counts as the Esc key
              (default 100).
  LC_ALL, LC_CTYPE, LANG
              the locale, whose code set decides the characters sent: UTF-8
              gives Unicode glyphs, ISO-8859-1/-15 umlauts as Latin bytes and
              frames from the line-drawing set, others line drawing and ASCII.

Help files: F1 reads HELP.HIX and HELP.HLP from the current DOS directory: the
working directory when a drive holds it, else the program's own directory.
Once the target directory \T3 is entered (from the existing-directory warning
on) it is the current one, and F1 reports that HELP.HIX is not found there.

Exit status:
  1    installed: every file copied and the completion screen confirmed; also
       the out-of-memory stop, with its message on the screen
  0    cancelled, failed (with the reason on the screen), or refused at start
       (a bad DOS_DRIVES or DOS_FREE, no terminal); also --help and --version
  2    the answer to --help or --version could not be written (the reason on
       standard error)
  255  Ctrl+C, SIGINT, SIGTERM, SIGHUP or SIGQUIT
  Other signals end the program as that signal does (the shell shows 128 plus
  the signal's number).

Arguments other than --help, -h and --version are ignored.
)";

// The program's own version, then the product it installs, as GNU programs print them.
constexpr const char* kVersion = "installer " PROGRAM_VERSION
                                 "\n"
                                 "Installs TAVOREN V3.0 from its medium.\n";

// Writes the answer and makes sure it arrived: a full disk or a closed pipe is reported.
int Answer(const char* text) {
  errno = 0;
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  int error = errno;
  std::fprintf(stderr, "installer: write error: %s\n",
               error != 0 ? std::strerror(error) : "unknown cause");
  return 2;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Answer(kHelp);
    if (arg == "--version") return Answer(kVersion);
  }
  return std::nullopt;
}

}  // namespace installer
