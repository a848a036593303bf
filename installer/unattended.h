// What the command line's options add to a run, kept apart from the steps: the answers of an
// unattended run put in place where the library waits, the answers a person gave recorded
// for a later run, and the lines of the run's log. Without options none of it acts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devices/text.h"
#include "installer/answers_file.h"
#include "installer/command_line.h"

namespace installer {

// Before the host starts: refuses two options naming one file, opens the log (and names its
// file on --output-fd as "log=DEV:INO"), reads the answers file, makes sure the record can be
// written. False after a message on standard error and, once the log is open, a line in it
// with the result (the run is refused, status 0). 'terminal' says whether a screen will be
// shown.
bool PrepareOptions(const Options& options, bool terminal);

// A refusal at start: the message on standard error, its line and the result in the log.
void RefuseStart(const std::string& message);

// After the host has started: the answers in force in the library, the log's first line.
void StartAnswers();

// The answers in force: those of the answers file, none given without one.
const AnswersFile& GivenAnswers();

// Whether a source that cannot be opened is a read error at once (an answered run that
// does not wait for a diskette to be inserted).
bool MissingSourceFails();
// Whether the answers refuse a medium without a checksum list.
bool ChecksumsRequired();

// Notes of the steps, for the log and the record.
void LogDrive(std::uint8_t drive, std::int32_t free, bool offered);
void LogQuestion(std::string_view question, std::string_view answer);
void RecordDrive(std::uint8_t drive);
void RecordExistingDirectory(bool install);
void LogTarget(const devices::String& dir, bool created);
// The target directory held by another process: its id, 0 where the host did not tell.
void LogTargetHeld(const devices::String& dir, int holder);
// 'checksum': the check's result where the medium has a checksum list, else null.
void LogCopied(const devices::String& source, const devices::String& dest, std::int64_t bytes,
               std::int64_t milliseconds, const char* checksum);
// A destination that is its very source, left as it is.
void LogKept(const devices::String& source, const devices::String& dest, const char* checksum);
// The reason of a failure that no host call gave (a checksum that differs), for its log line.
void NoteFailureReason(const char* reason);
// A failure as the screen reports it, with the host's reason where the device layer met one.
void LogFailure(const devices::String& report);

// At the end of a complete installation: the record written, when one was asked for.
void FinishRecord();

// Back to no options (for the tests).
void ResetOptions();

}  // namespace installer
