/*
 * Keeps what one run was told and what it found out in a single file-wide state, and writes the
 * event log's lines about it. PrepareOptions fills that state before the steps begin: it opens the
 * log, reads the answers and tests the record's place. StartAnswers then logs the start and
 * prepares the menus' answers, so it has to run before the first menu. While the steps run, they
 * log what happens and store the choices made, and FinishRecord writes those choices out as a new
 * answers text.
 */
#include "installer/unattended.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "devices/drives.h"
#include "devices/event_log.h"
#include "devices/host_paths.h"
#include "devices/host_sync.h"
#include "devices/io_status.h"
#include "devices/process.h"
#include "installer/command_line.h"
#include "installer/dialog.h"
#include "installer/main_sequence.h"
#include "installer/steps.h"
#include "textui/answers.h"

namespace installer {

namespace {

struct RunOptions {
  bool answered = false;
  AnswersFile answers;
  std::optional<std::string> record;
  bool terminal = false;
  // Both stay empty until a choice is recorded, so AnswersText can tell a question never reached
  // from one answered with no.
  std::optional<char> recordedDrive;
  std::optional<bool> recordedExisting;
  const char* failureReason = nullptr;  // one that no host call gave
  int holder = 0;                       // of a target held elsewhere, where the host tells
  bool requireChecksums = false;        // --require-checksums
  bool check = false;                   // a dry run
};
RunOptions run;

// The whole message, also past a NUL byte a value may hold.
void Complain(const std::string& message) {
  std::string line = "installer: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Always false, so that a check in PrepareOptions can report and leave in one return statement.
bool Refuse(const std::string& message) {
  RefuseStart(message);
  return false;
}

std::string DriveName(std::uint8_t drive) {
  // Drives count from 1: 1 gives "A:", 3 gives "C:". A 0 would give "@:".
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":";
}

const char* GivenBy() {
  // This looks at the latest choice alone, so a question has to be logged before the next one is
  // asked.
  return textui::Answers.lastChoiceAnswered ? "answers" : "person";
}

struct NamedFile {
  const char* option;
  const std::optional<std::string>* path;
};

// Two options naming one file would lose it: the record replacing the answers, the log
// appended to them, or the log's inode replaced by the record.
bool OneFileForTwo(const Options& options) {
  const NamedFile files[] = {
      {"--answers", &options.answers}, {"--record", &options.record}, {"--log", &options.log}};
  std::string identity[3];
  // An option that was not given leaves its identity empty.
  for (int i = 0; i < 3; ++i)
    if (*files[i].path) identity[i] = devices::HostFileIdentity(**files[i].path);
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      // Two empty identities are equal as strings; without the first test, two options left out
      // would count as one file.
      if (identity[i].empty() || identity[i] != identity[j]) continue;
      Complain(std::string(files[i].option) + " " + devices::Quoted(**files[i].path) + " and " +
               files[j].option + " " + devices::Quoted(**files[j].path) +
               " name the same file; nothing was written");
      return true;
    }
  return false;
}

}  // namespace

// The message goes to standard error first, so it is seen even when no log is open. The reason is
// noted before the result is logged, and the result is status 0, as for an installation that did
// not happen.
void RefuseStart(const std::string& message) {
  Complain(message);
  devices::NoteReason("refused");
  devices::LogEvent("start refused: " + devices::Quoted(message));
  devices::LogResult(0);
}

bool PrepareOptions(const Options& options, bool terminal) {
  // Nothing of an earlier run in the same process may carry over, such as its recorded drive.
  run = RunOptions{};
  run.terminal = terminal;
  run.requireChecksums = options.requireChecksums;
  // Every ending says what it means for the installation; only InstallerMain's last step says
  // installed, and an ending before the steps begin is a refusal.
  for (int status : {0, 1, 255})
    devices::NoteOutcome(static_cast<std::uint8_t>(status), "not installed");
  devices::NoteReason("refused");
  run.check = options.check;
  if (run.check) {
    // A dry run gives two statuses another meaning, so this has to follow the loop above; 255
    // keeps "not installed".
    devices::NoteOutcome(0, "check=would-stop");
    devices::NoteOutcome(1, "check=would-install");
  }
  // This comes before the log is opened, because opening it could already touch the answers or the
  // record. For the same reason the refusal goes to standard error alone.
  if (OneFileForTwo(options)) return false;
  // The log first, so that every refusal after it is in the log.
  if (options.log) {
    std::string error;
    if (!devices::OpenEventLog(*options.log, error)) {
      Complain(error);
      return false;
    }
    // Which file the log is, for a launcher that adds its own lines to the same file.
    if (OutputFd >= 0 &&
        !devices::WriteDescriptor(OutputFd, "log=" + devices::EventLogIdentity() + "\n"))
      return Refuse("--output-fd " + std::to_string(OutputFd) + ": " + std::strerror(errno));
  }
  if (options.answers) {
    std::string error;
    if (!ReadAnswersFile(*options.answers, run.answers, error)) return Refuse(error);
    // A dry run never has a screen; the installation it judges may.
    if (run.answers.waitForMissingSource && !terminal && !run.check)
      return Refuse(devices::HostText(*options.answers) +
                    ": missing-source = wait needs a screen, so that a person can insert the "
                    "diskette");
    // Set only once the answers are read and accepted; until then the run counts as one led by a
    // person.
    run.answered = true;
  }
  if (options.record) {
    // What can never take the record is found now, not after the installation.
    std::string error;
    if (!devices::CanReplaceHostFile(*options.record, !run.check, error))
      return Refuse("--record " + devices::Quoted(*options.record) + ": " + error);
    // FinishRecord writes nothing unless this is set, so a record that failed the test is not
    // tried again.
    run.record = options.record;
  }
  return true;
}

void StartAnswers() {
  // The start is no longer being refused, so the reason PrepareOptions left standing is taken
  // back.
  devices::NoteReason(nullptr);
  // Cut back to the last backslash, which stays: C:\SETUP\INSTALL.EXE becomes C:\SETUP\. A path
  // without a backslash ends up empty.
  devices::String medium = devices::ProgramPath();
  while (!medium.empty() && medium[medium.size() - 1] != '\\') medium.Cut(medium.size() - 1);
  devices::LogEvent("start installer " PROGRAM_VERSION " (" + devices::ToUtf8(Product.name) +
                    ") medium " + devices::LogText(medium) +
                    " host=" + devices::Quoted(devices::ResolvePath(medium).hostPath) +
                    "; answers " + (run.answered ? "from the answers file" : "from a person") +
                    "; screen " + (run.terminal ? "on the terminal" : "none"));
  if (!run.answered) return;
  textui::UseAnswers(run.answers.waitForMissingSource);
  const AnswersFile& a = run.answers;
  if (!a.drive) {
    // One drive alone is taken without asking; more make a menu nobody answers.
    textui::PrepareNoAnswer(DriveMenuId, "drive",
                            "the answers name no drive, and more than one is offered");
  } else {
    // The letter becomes the drive number the scan uses: 'C' gives 3. This relies on the answers
    // holding a capital letter.
    std::uint8_t drive = static_cast<std::uint8_t>(*a.drive - 'A' + 1);
    // The answer is held against the scan's own rule, so a drive that exists but is too full is
    // turned down here, with a reason, and not at the menu.
    DriveScan scan = ScanForDrives();
    bool offered = false;
    for (int i = 0; i < scan.count; ++i)
      offered = offered || (scan.drives[i].offered && scan.drives[i].drive == drive);
    if (offered) {
      textui::PrepareAnswer(DriveMenuId, drive, "drive");
    } else {
      // Also where a single other drive is taken without a menu: the confirmation is not
      // given for it.
      std::string why = DriveName(drive) + " is not offered";
      textui::PrepareNoAnswer(DriveMenuId, "drive", why, "no-drive");
      textui::PrepareNoAnswer(ConfirmMenuId, "confirmation", why, "no-drive");
    }
  }
  // Both answers go to the same menu id, so they stand in the order the questions come: the
  // confirmation first, then WarnExisting's question. Swapped, the setting for an existing
  // directory would answer the confirmation.
  textui::PrepareAnswer(ConfirmMenuId, kConfirmInstall, "confirmation");
  textui::PrepareAnswer(ConfirmMenuId, a.installIntoExisting ? kConfirmInstall : kConfirmCancel,
                        "existing-directory");
}

const AnswersFile& GivenAnswers() {
  return run.answers;
}

bool MissingSourceFails() {
  // A run led by a person never fails here, since somebody can insert the diskette.
  return run.answered && !run.answers.waitForMissingSource;
}

bool ChecksumsRequired() {
  // Either source is enough; the answers can add the demand but cannot lift the one from the
  // command line.
  return run.requireChecksums || (run.answered && run.answers.requireChecksums);
}

void LogDrive(std::uint8_t drive, std::int32_t free, bool offered) {
  // Spares building the text when nobody records it.
  if (!devices::EventsRecorded()) return;
  const std::string& host = devices::Drives.drives[drive].hostDirectory;
  if (host.empty()) {
    devices::LogEvent("drive " + DriveName(drive) + " does not exist: the scan ends there");
    return;
  }
  devices::LogEvent("drive " + DriveName(drive) + " host=" + devices::Quoted(host) +
                    " free=" + std::to_string(free) + " offered=" + (offered ? "yes" : "no"));
}

void LogQuestion(std::string_view question, std::string_view answer) {
  devices::LogEvent("question " + std::string(question) + " answer=" + std::string(answer) +
                    " by=" + GivenBy());
}

void RecordDrive(std::uint8_t drive) {
  // Stored as a letter, the form in which the answers name a drive: 3 becomes 'C'.
  run.recordedDrive = static_cast<char>('A' + drive - 1);
}

void RecordExistingDirectory(bool install) {
  run.recordedExisting = install;
}

void LogTarget(const devices::String& dir, bool created) {
  if (!devices::EventsRecorded()) return;
  devices::Resolved r = devices::ResolvePath(dir);
  devices::LogEvent("target " + devices::LogText(dir) + (created ? " created" : " found") +
                    " host=" + devices::Quoted(r.hostPath));
}

void LogTargetHeld(const devices::String& dir, int holder) {
  // Kept beyond this line because LogFailure names the holder later; 0 or less means that it is
  // unknown.
  run.holder = holder;
  devices::LogEvent(
      "target " + devices::LogText(dir) + " held by another process" +
      (holder > 0 ? " pid=" + std::to_string(holder) : std::string(" (pid unknown)")));
}

void LogCopied(const devices::String& source, const devices::String& dest, std::int64_t bytes,
               std::int64_t milliseconds, const char* checksum) {
  devices::LogEvent("copied " + devices::LogText(source) + " to " + devices::LogText(dest) +
                    " bytes=" + std::to_string(bytes) + " ms=" + std::to_string(milliseconds) +
                    (checksum ? std::string(" checksum=") + checksum : std::string()));
}

void LogKept(const devices::String& source, const devices::String& dest, const char* checksum) {
  devices::LogEvent("kept " + devices::LogText(dest) + ": it is the source " +
                    devices::LogText(source) + " itself" +
                    (checksum ? std::string("; checksum=") + checksum : std::string()));
}

void NoteFailureReason(const char* reason) {
  // Only the pointer is kept, so the text has to live until the last LogFailure; a string literal
  // does. Null hands the choice back to the other reasons.
  run.failureReason = reason;
}

void LogFailure(const devices::String& report) {
  // Fetched before the line is built, so that nothing done for the line can change it.
  int error = devices::FailureErrno();
  // In place: this also reports running out of memory.
  devices::FixedLine line;
  line.Add("failure ");
  line.AddQuotedCp437(report.view());
  line.Add(" reason=");
  // The most specific reason wins: one noted by the installer, then a target held elsewhere, then
  // the host's error. A held target comes before the error number, which may stem from some other
  // call.
  if (run.failureReason) {
    line.AddQuoted(run.failureReason);
  } else if (TargetHeldElsewhere) {
    // The longer of the two texts has 73 characters, and the one with a process number stays
    // shorter, so both fit without allocating.
    char held[96];
    if (run.holder > 0)
      std::snprintf(held, sizeof held, "the target is held by another installation (pid %d)",
                    run.holder);
    else
      std::snprintf(held, sizeof held,
                    "the target is held by another installation (the host does not tell which)");
    line.AddQuoted(held);
  } else {
    line.AddQuoted(error != 0 ? std::strerror(error) : "none given by the host");
  }
  devices::LogEvent(line.view());
}

// Has to come after the choices are recorded. A failure is only reported: nothing is returned, so
// the installation's own result stands.
void FinishRecord() {
  if (!run.record) return;
  std::string error;
  std::string name = devices::Quoted(*run.record);
  switch (devices::ReplaceHostFile(*run.record,
                                   AnswersText(run.recordedDrive, run.recordedExisting), error)) {
    case devices::Replacement::kWhole:
      devices::LogEvent("record " + name + " written");
      return;
    case devices::Replacement::kNotOnDisk:
      devices::LogEvent("record " + name + " written, but its directory's entry may not be on " +
                        "the disk: " + error);
      devices::NoteAfterRestore("installer: the record " + name +
                                " was written, but the disk did not confirm its directory's "
                                "entry (" +
                                error + "): after a crash it may be the old one or missing");
      return;
    case devices::Replacement::kNone:
      break;
  }
  devices::LogEvent("record " + name + " not written: " + error);
  devices::NoteAfterRestore("installer: the record " + name + " was not written: " + error);
}

void ResetOptions() {
  run = RunOptions{};
}

}  // namespace installer
