// The record of a run, asked for on the command line: one line per event, in English and
// UTF-8, each with the local time and the process id, appended to a log file that several
// runs may share; without a screen the same lines go to standard output. With neither, every
// call here does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devices/text.h"

namespace devices {

// Opens (creating it) the log for appending. False, with the reason, when it cannot be
// opened; a FIFO without a reader counts as that.
// A symbolic link that another user may have planted (in a sticky, world-writable directory)
// is not followed.
bool OpenEventLog(const std::string& path, std::string& error);
// The open log's file as "DEV:INO" (decimal, as stat -c %d:%i gives them); empty without one.
std::string EventLogIdentity();
// The lines also go to standard output (a run without a screen).
void SendEventsToOutput();
// Whether any line is written anywhere.
bool EventsRecorded();

// Writes one line: "<time> pid=<pid> <text>". The text is UTF-8.
void LogEvent(std::string_view text);

// The start of a line, "2026-12-25T05:01:02.345+01:00 pid=1234 ", for the given time.
std::string EventPrefix(long long secondsSinceEpoch, int milliseconds, int pid);

// A counted string as UTF-8 (code page 437 converted), for a log line.
template <std::size_t N>
std::string LogText(const Text<N>& t) {
  return Cp437ToUtf8(t.view());
}
// Host bytes as UTF-8, one rule for log lines and messages: valid sequences as they are, a
// backslash doubled, every other byte (and control characters) as \xNN; over 200 characters
// cut, with "..." after the 200th.
std::string HostText(std::string_view bytes);
// The same in double quotes, with " escaped too: what a value may hold, shown unmistakably.
std::string Quoted(std::string_view bytes);

// A line put together in place, without allocating: for the lines written when the host has
// no memory left. What does not fit is cut.
struct FixedLine {
  char bytes[1024];
  std::size_t size = 0;
  void Add(std::string_view utf8);
  // As Quoted gives it.
  void AddQuoted(std::string_view utf8);
  // Code page 437 bytes as UTF-8, as Quoted(LogText(...)) gives them.
  void AddQuotedCp437(std::string_view cp437);
  std::string_view view() const { return {bytes, size}; }
};

// What an ending with 'status' means, in the program's words ("installed"); set before the
// end. Without words the result line has the status alone.
void NoteOutcome(std::uint8_t status, const char* words);
// Why the run stops now, one word; the last noted is the one shown.
void NoteReason(const char* word);
// The last line: "result status=N <words>[ reason=<word>]". Called once on the way out.
void LogResult(std::uint8_t status);

// The program's name, which starts the notes on standard error.
void NameEventProgram(std::string_view program);
// A line for standard error, written once the terminal has been given back.
void NoteAfterRestore(const std::string& note);
// Writes those notes, and one for each channel that failed to take a line, on standard error.
// Called by the backends on the way out, after the terminal has been given back.
void WriteChannelNotes();

// Closed and forgotten, as at start (for the tests).
void ResetEventLog();

}  // namespace devices
