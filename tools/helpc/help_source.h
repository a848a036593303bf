// The plain-text help source and its compilation into the two help files, and back.
//
// The source is UTF-8, one statement a line:
//   # comment              (also blank lines: ignored)
//   topic 12 Title         starts topic 12; its title is also its label in cross references
//   | a body line          the text after "|" and one optional space, kept as written
//   see 3 7                cross references by topic number, in the order given (at most 9)
// Body lines and references belong to the topic above them. Every text must be in code
// page 437 and at most 76 characters long; a topic must fit the window's 20 text rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace helpc {

struct HelpSourceMessage {
  int line = 0;  // 1-based line of the source
  std::string text;
};

struct HelpCompilation {
  bool ok = false;
  std::string index;  // the bytes of HELP.HIX
  std::string text;   // the bytes of HELP.HLP
  std::vector<HelpSourceMessage> errors;
  std::vector<HelpSourceMessage> warnings;  // compiled anyway
};

HelpCompilation CompileHelpSource(std::string_view utf8);

// The two files back as help source. Gives false with a reason in 'error' when the files are
// not a pair the viewer could show in full (sizes, records or references out of range).
bool DumpHelpFiles(std::string_view index, std::string_view text, std::string& source,
                   std::string& error);

}  // namespace helpc
