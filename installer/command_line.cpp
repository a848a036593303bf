/*
 * Turns the program's arguments into an Options record, or ends the run early with a help or
 * version answer or a refusal. ReadCommandLine goes over the arguments twice: first for a request
 * to be answered at once, then for the options, which TakeOption looks up in two tables that point
 * at the fields of Options. Rules that involve more than one option, and the descriptor number,
 * are judged once the last argument has been read, so the order of options does not matter. File
 * names are stored as given and not opened here. The one result kept outside Options is the global
 * OutputFd, which TellCaller uses after a completed installation.
 */
#include "installer/command_line.h"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace installer {

namespace {

// A raw string: it ends at the first closing parenthesis directly followed by a double quote, so
// the text itself must not contain that pair. Answer prints it with fputs, so a percent sign in it
// needs no doubling.
constexpr const char* kHelp =
    R"(Usage: installer [--answers FILE [--no-screen]] [--record FILE] [--log FILE]
                 [--output-fd N] [--require-checksums] [--check]
       installer --help | -h | --version

Installs TAVOREN V3.0 in this terminal. It shows a welcome window, offers the
drives from C: on with more than 6,000,000 bytes free (at most five; one alone
is taken without asking), creates \T3 on the chosen drive and copies the four
archives TAVOREN3.001 to TAVOREN3.004 and BESTELL.DOC into it, with a progress
bar per file and one for the whole installation. Its dialogs are in German.

The program must sit beside the archives, on the installation medium: it looks
for them in the directory of its own file, whatever the current directory is.
When an archive cannot be opened it asks for the diskette that holds it, until
the file is there. When the medium has the checksum list TAVOREN3.SUM (XXH128
lines as xxh128sum writes them), each file is hashed as it is copied, and one
that differs from its line, or a damaged list, is a read error.

A medium may describe another product in PRODUKT.TXT beside the program
("key = value" lines: product, directory, free-bytes, file rows, archive,
start, copyright, help; see README). Its name, directory, threshold, files and
start command then take the place of those above, and its checksum list is
the first source's base name with .SUM. A mistake in it is refused at start,
naming PRODUKT.TXT:LINE, with status 0.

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

Unattended installation (without these options nothing differs):
  --answers FILE  take the answers from FILE, one "key = value" a line, "#"
                  starting a comment:
                    drive = D          the drive to install on, C to Z; without
                                       it the only drive offered is taken
                    existing-directory = cancel | install
                                       the answer to the warning that \T3
                                       exists (default cancel)
                    missing-source = fail | wait
                                       fail (default): a missing archive is a
                                       read error of it; wait: the diskette
                                       prompt waits for a person (needs a
                                       terminal)
                    require-checksums = no | yes
                                       yes: a medium without TAVOREN3.SUM
                                       is refused at start (default no)
                  A mistake in the file is refused at start. Nothing waits for
                  a person: a question the file leaves open ends the run with
                  status 0, keys typed are not read and F1 opens no help. With
                  a terminal the screens are drawn; without one (ssh host cmd,
                  cron) nothing is drawn and the log's lines go to standard
                  output, where a reader that goes away stops only them.
  --no-screen     with --answers: draw nothing even on a terminal.
  --require-checksums
                  refuse a medium without its checksum list TAVOREN3.SUM at
                  start (status 0), as require-checksums = yes does.
  --record FILE   after a complete installation, write the answers given (the
                  drive where the menu showed, the existing-directory answer
                  where asked) to FILE, replaced whole, for --answers later.
  --log FILE      append a line per event to FILE: local time and pid, then
                  the start, each drive, each question with its answer and who
                  gave it, the target, each file copied, each failure with the
                  report shown and the host's reason, and last "result
                  status=N installed" or "result status=N not installed
                  reason=WORD": cancelled, refused, no-drive, unanswered,
                  read-error, write-error, held, out-of-memory, interrupted.
                  UTF-8, one write a line, so that several runs can share it.
                  Opened first: a refusal after it is a line in it.
  --check         judge, without a screen and writing nothing on any drive,
                  what an installation with these answers would meet: the
                  answers, the drive map and the drive taken, \T3 (there, to be
                  made, held), the room for the copy and the unpacking, and
                  the medium against TAVOREN3.SUM. "check ..." lines on
                  standard output and in the log; status 1 and "result
                  status=1 check=would-install", or 0 and "result status=0
                  check=would-stop reason=WORD" (also no-room).
  --output-fd N   after a completed installation (status 1) write the host path
                  of the target directory \T3, its bytes as they are, and a
                  newline to file descriptor N (3 or more, open for writing),
                  as dialog --output-fd does; nothing on any other ending. A bad
                  N is refused at start. A failed write is reported on standard
                  error below the plain screen; the status stays 1. The
                  medium's install.sh reads the target from it.

Help files: F1 reads HELP.HIX and HELP.HLP from the current DOS directory: the
working directory when a drive holds it, else the program's own directory.
Once the target directory \T3 is entered (from the existing-directory warning
on) it is the current one, and F1 reports that HELP.HIX is not found there.

Exit status: the installer's, and what the medium's install.sh makes of it
  1    installed: every file copied and the completion   install.sh: 0 when
       screen confirmed, the target written to            unpacked, 2 when an
       --output-fd                                        unpacking failed
  0    cancelled, failed (with the reason on the screen), install.sh: 1
       or refused at start (a bad DOS_DRIVES or DOS_FREE,
       no terminal without --answers, an unknown option,
       a bad answers file, a log that cannot be opened, a
       bad --output-fd); also --help and --version; an
       unattended run ended by a question left open
  2    the answer to --help or --version could not be
       written (the reason on standard error)
  255  Ctrl+C, SIGINT, SIGTERM, SIGHUP or SIGQUIT          install.sh: 255
  Other signals end the program as that signal does (the  install.sh: 3, as
  shell shows 128 plus the signal's number).              for 126 and 127 (the
                                                          installer not run)

An unknown option (an argument starting with "-") is refused; other arguments
are ignored.
)";

// The program's own version, then the product it installs, as GNU programs print them.
constexpr const char* kVersion = "installer " PROGRAM_VERSION
                                 "\n"
                                 "Installs TAVOREN V3.0 from its medium.\n";

// Writes the answer and makes sure it arrived: a full disk or a closed pipe is reported.
CommandLine Answer(const char* text) {
  // Cleared so that a value left by an earlier call is not reported as the cause; if it is still 0
  // after a failure, the message says "unknown cause".
  errno = 0;
  // fputs may only fill the buffer, so a full disk often shows up no earlier than the flush. Both
  // must succeed before the answer counts as given.
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return CommandLine::kAnswered;
  // Saved before the fprintf below, which may change errno itself.
  int error = errno;
  std::fprintf(stderr, "installer: write error: %s\n",
               error != 0 ? std::strerror(error) : "unknown cause");
  return CommandLine::kAnswerNotWritten;
}

}  // namespace

namespace {

// The options that take a value, as "--name VALUE" or "--name=VALUE", and the flags.
struct ValueOption {
  std::string_view name;
  // A pointer to member lets one loop fill whichever field the row names. An optional without a
  // value means "not given yet", which is how a repeated option is noticed.
  std::optional<std::string> Options::*field;
  std::string_view value;  // what the value is, for the message when it is missing
};
// TakeOption compares whole names, so the order of rows is free and one name may be the beginning
// of another. A name must not contain '=', since the argument is cut at the first one before the
// comparison.
constexpr ValueOption kValueOptions[] = {
    {"--answers", &Options::answers, "a file name"},
    {"--record", &Options::record, "a file name"},
    {"--log", &Options::log, "a file name"},
    {"--output-fd", &Options::outputFd, "a descriptor number"},
};
struct FlagOption {
  std::string_view name;
  bool Options::*field;
};
constexpr FlagOption kFlagOptions[] = {
    {"--no-screen", &Options::noScreen},
    {"--check", &Options::check},
    {"--require-checksums", &Options::requireChecksums},
};

// Returns false so that TakeOption can print and fail in one statement; ReadCommandLine drops the
// result and returns kRefused itself.
bool Refuse(const std::string& message) {
  std::fprintf(stderr, "installer: %s (see installer --help)\n", message.c_str());
  return false;
}

// Takes the argument at i (and its value); false after a message.
bool TakeOption(int argc, char** argv, int& i, Options& options) {
  std::string_view arg = argv[i];
  // Without a '=' find gives npos and substr takes the whole argument. Only the first '='
  // separates: "--log=a=b" gives the name "--log" and the value "a=b".
  std::string_view name = arg.substr(0, arg.find('='));
  for (const ValueOption& o : kValueOptions) {
    if (name != o.name) continue;
    std::optional<std::string>& field = options.*o.field;
    if (field) return Refuse(std::string(o.name) + " is given twice");
    std::string_view value;
    // The name is shorter than the argument only when a '=' was found. For "--log=" the value
    // starts at position 6, the very end, and is empty; the check further down refuses it.
    if (name.size() < arg.size()) {
      // A following word that starts with '-' is taken for the next option, so "--log --check" is
      // refused for lack of a file name instead of logging to a file called "--check". A name that
      // does start with '-' can be given as "--log=-name".
      value = arg.substr(name.size() + 1);
    } else if (i + 1 < argc && argv[i + 1][0] != '-') {
      // i is the caller's loop index: moving it here keeps ReadCommandLine from looking at the
      // value as an argument of its own.
      value = argv[++i];
    } else {
      return Refuse(std::string(o.name) + " needs " + std::string(o.value));
    }
    // Catches both forms: "--log=" and an empty word after "--log", which passes the test for '-'
    // above.
    if (value.empty()) return Refuse(std::string(o.name) + " needs " + std::string(o.value));
    field = std::string(value);
    return true;
  }
  for (const FlagOption& o : kFlagOptions) {
    // The whole argument is compared, not the part before '=', so "--check=yes" matches no flag
    // and ends as an unknown option.
    if (arg != o.name) continue;
    if (options.*o.field) return Refuse(std::string(o.name) + " is given twice");
    options.*o.field = true;
    return true;
  }
  return Refuse("unknown option " + std::string(arg));
}

}  // namespace

int OutputFd = -1;

bool SetOutputFd(std::string_view value, std::string& error) {
  int fd = -1;
  const char* end = value.data() + value.size();
  auto [at, failure] = std::from_chars(value.data(), end, fd);
  // from_chars accepts a minus sign and stops quietly at the first character that is no digit. The
  // digit test therefore refuses "-1", the comparison with end refuses "3x", and failure covers a
  // number too large for an int. The test for an empty value must come before value[0] is read.
  if (value.empty() || value[0] < '0' || value[0] > '9' || failure != std::errc() || at != end) {
    error = "--output-fd: \"" + std::string(value) + "\" is not a descriptor number";
    return false;
  }
  if (fd < 3) {
    error = "--output-fd: " + std::to_string(fd) +
            " belongs to the terminal; use a descriptor from 3 on";
    return false;
  }
  // Asks for the descriptor's flags without writing to it; the call fails when the number is not
  // open, and errno then gives the reason.
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) {
    error = "--output-fd: " + std::to_string(fd) + ": " + std::strerror(errno);
    return false;
  }
  // The access mode is a small number within the flags, not a bit of its own, and has to be masked
  // out before it is compared. Write-only and read-write descriptors both pass.
  if ((flags & O_ACCMODE) == O_RDONLY) {
    error = "--output-fd: " + std::to_string(fd) + " is not open for writing";
    return false;
  }
  // Set only after every check has passed, so a refused value leaves OutputFd as it was.
  OutputFd = fd;
  return true;
}

CommandLine ReadCommandLine(int argc, char** argv, Options& options) {
  // This pass looks at every word, even one standing where a value is expected, and runs before
  // any option is judged: "--bogus --help" prints the help instead of a refusal, and options stays
  // untouched.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Answer(kHelp);
    if (arg == "--version") return Answer(kVersion);
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') continue;  // words that are no options stay ignored
    // The first mistake ends the reading; options may by then hold what the arguments before it
    // set.
    if (!TakeOption(argc, argv, i, options)) return CommandLine::kRefused;
  }
  std::string error;
  if (options.outputFd && !SetOutputFd(*options.outputFd, error)) {
    Refuse(error);
    return CommandLine::kRefused;
  }
  // Tested after the loop, so "--no-screen" may stand before or after "--answers".
  if (options.noScreen && !options.answers) {
    Refuse("--no-screen needs --answers: without a screen nobody could answer");
    return CommandLine::kRefused;
  }
  return CommandLine::kRun;
}

}  // namespace installer
