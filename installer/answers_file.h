// The answers file of an unattended run: one "key = value" a line, '#' starts a comment,
// blank lines are ignored. A mistake anywhere refuses the whole file, so that a typo never
// starts an installation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace installer {

struct AnswersFile {
  std::optional<char> drive;          // drive: C to Z, upper case
  bool installIntoExisting = false;   // existing-directory: install (default cancel)
  bool waitForMissingSource = false;  // missing-source: wait (default fail)
  bool requireChecksums = false;      // require-checksums: yes (default no)
};

// Reads the file's text; false with "line N: why" in 'error'.
bool ParseAnswers(std::string_view text, AnswersFile& answers, std::string& error);

// Reads and parses the file; false with "FILE: why" or "FILE:N: why" in 'error'.
bool ReadAnswersFile(const std::string& path, AnswersFile& answers, std::string& error);

// The text of an answers file that gives these answers, with a comment line first: the drive
// when 'drive' is set, existing-directory when 'existing' is set.
std::string AnswersText(std::optional<char> drive, std::optional<bool> installIntoExisting);

}  // namespace installer
