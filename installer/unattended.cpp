#include "installer/unattended.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "devices/drives.h"
#include "devices/event_log.h"
#include "devices/host_sync.h"
#include "devices/io_status.h"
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
  std::optional<char> recordedDrive;
  std::optional<bool> recordedExisting;
  const char* failureReason = nullptr;  // one that no host call gave
  bool requireChecksums = false;        // --require-checksums
};
RunOptions run;

bool Refuse(const std::string& message) {
  std::fprintf(stderr, "installer: %s\n", message.c_str());
  return false;
}

std::string DriveName(std::uint8_t drive) {
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":";
}

const char* GivenBy() {
  return textui::Answers.lastChoiceAnswered ? "answers" : "person";
}

}  // namespace

bool PrepareOptions(const Options& options, bool terminal) {
  run = RunOptions{};
  run.terminal = terminal;
  run.requireChecksums = options.requireChecksums;
  if (options.answers) {
    std::string error;
    if (!ReadAnswersFile(*options.answers, run.answers, error)) return Refuse(error);
    if (run.answers.waitForMissingSource && !terminal)
      return Refuse(*options.answers +
                    ": missing-source = wait needs a screen, so that a person can insert the "
                    "diskette");
    run.answered = true;
  }
  if (options.record) {
    // A directory that cannot take a new file is found now, not after the installation.
    std::string temporary;
    int fd = devices::CreateBeside(*options.record, temporary);
    if (fd < 0)
      return Refuse("--record " + *options.record +
                    ": its directory cannot take a new file: " + std::strerror(errno));
    close(fd);
    unlink(temporary.c_str());
    run.record = options.record;
  }
  if (options.log) {
    std::string error;
    if (!devices::OpenEventLog(*options.log, error)) return Refuse(error);
  }
  return true;
}

void StartAnswers() {
  devices::String medium = devices::ProgramPath();
  while (!medium.empty() && medium[medium.size() - 1] != '\\') medium.Cut(medium.size() - 1);
  devices::LogEvent("start installer " PROGRAM_VERSION " (" + devices::ToUtf8(Product.name) +
                    ") medium " + devices::LogText(medium) + " host=" +
                    devices::Quoted(devices::HostText(devices::ResolvePath(medium).hostPath)) +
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
    std::uint8_t drive = static_cast<std::uint8_t>(*a.drive - 'A' + 1);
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
      textui::PrepareNoAnswer(DriveMenuId, "drive", why);
      textui::PrepareNoAnswer(ConfirmMenuId, "confirmation", why);
    }
  }
  textui::PrepareAnswer(ConfirmMenuId, kConfirmInstall, "confirmation");
  textui::PrepareAnswer(ConfirmMenuId, a.installIntoExisting ? kConfirmInstall : kConfirmCancel,
                        "existing-directory");
}

bool MissingSourceFails() {
  return run.answered && !run.answers.waitForMissingSource;
}

bool ChecksumsRequired() {
  return run.requireChecksums || (run.answered && run.answers.requireChecksums);
}

void LogDrive(std::uint8_t drive, std::int32_t free, bool offered) {
  if (!devices::EventsRecorded()) return;
  const std::string& host = devices::Drives.drives[drive].hostDirectory;
  if (host.empty()) {
    devices::LogEvent("drive " + DriveName(drive) + " does not exist: the scan ends there");
    return;
  }
  devices::LogEvent("drive " + DriveName(drive) +
                    " host=" + devices::Quoted(devices::HostText(host)) +
                    " free=" + std::to_string(free) + " offered=" + (offered ? "yes" : "no"));
}

void LogQuestion(std::string_view question, std::string_view answer) {
  devices::LogEvent("question " + std::string(question) + " answer=" + std::string(answer) +
                    " by=" + GivenBy());
}

void RecordDrive(std::uint8_t drive) {
  run.recordedDrive = static_cast<char>('A' + drive - 1);
}

void RecordExistingDirectory(bool install) {
  run.recordedExisting = install;
}

void LogTarget(const devices::String& dir, bool created) {
  if (!devices::EventsRecorded()) return;
  devices::Resolved r = devices::ResolvePath(dir);
  devices::LogEvent("target " + devices::LogText(dir) + (created ? " created" : " found") +
                    " host=" + devices::Quoted(devices::HostText(r.hostPath)));
}

void LogTargetHeld(const devices::String& dir, int holder) {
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
  run.failureReason = reason;
}

void LogFailure(const devices::String& report) {
  int error = devices::FailureErrno();
  const char* reason = run.failureReason ? run.failureReason
                       : error != 0      ? std::strerror(error)
                                         : "none given by the host";
  // In place: this also reports running out of memory.
  devices::FixedLine line;
  line.Add("failure ");
  line.AddQuotedCp437(report.view());
  line.Add(" reason=");
  line.AddQuoted(reason);
  devices::LogEvent(line.view());
}

void FinishRecord() {
  if (!run.record) return;
  std::string error;
  if (devices::ReplaceHostFile(*run.record, AnswersText(run.recordedDrive, run.recordedExisting),
                               error)) {
    devices::LogEvent("record " + devices::Quoted(devices::HostText(*run.record)) + " written");
    return;
  }
  devices::LogEvent("record " + devices::Quoted(devices::HostText(*run.record)) +
                    " not written: " + error);
  devices::NoteAfterRestore("installer: the record " + *run.record + " was not written: " + error);
}

void ResetOptions() {
  run = RunOptions{};
}

}  // namespace installer
