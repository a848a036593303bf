// Unattended runs on the headless console: the answers given where the library waits, the
// steps and screens as with a person, the log's lines, and the record of a person's answers.
#include "installer/unattended.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "devices/console.h"
#include "devices/event_log.h"
#include "devices/hashing.h"
#include "devices/mouse_driver.h"
#include "installer/command_line.h"
#include "installer/main_sequence.h"
#include "tests/harness/faults.h"
#include "tests/installer_scenario.h"
#include "textui/help_viewer.h"

namespace {

namespace fs = std::filesystem;
using harness::Row;

// Stands for one installer run with its surroundings: the medium, the mapped drives and a
// directory for the answers, the record and the log. Tests build it as a local object, not as a
// gtest fixture, so that one test can make several runs, each in a scope of its own. The order is
// Prepare, then the keys and recorders, then Install, and last Events, which reads back what was
// logged.
struct Unattended {
  scenario::Medium medium;
  harness::TempDir files;
  // Built from files, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  fs::path log = files / "run.log";

  // The letters in disks exist as drives, and free gives the space for each. A small figure such
  // as E=5 makes a drive that exists but is not offered. The sizes are those of the sources
  // TAVOREN3.001 to .004 and BESTELL.DOC, in that order; the 0 among the defaults makes ordinary
  // runs copy an empty file too.
  Unattended(const std::string& disks, const std::string& free,
             std::vector<std::size_t> sizes = {30000, 2048, 0, 7000, 1753}) {
    harness::Boot();
    medium.Map(disks, free);
    medium.WriteSources(sizes);
  }
  // The options as the command line gives them; false when refused.
  bool Prepare(std::optional<std::string> answers, bool record = false, bool terminal = false) {
    installer::Options options;
    // No value and an empty string are different runs. Without a value no answers file is named
    // and the test's keys answer as a person; with "" an empty file is named, the run counts as
    // answered, and a drive question it cannot settle ends it.
    if (answers) {
      harness::WriteFile(files / "answers.txt", *answers);
      options.answers = (files / "answers.txt").string();
    }
    if (record) options.record = (files / "record.txt").string();
    options.log = log.string();
    // The terminal flag decides whether a person could step in: "missing-source = wait" is refused
    // when it is false and accepted when it is true.
    return installer::PrepareOptions(options, terminal);
  }
  harness::RunResult Install() {
    // Both calls go inside the same harness::Run, the answers before the main sequence. In the
    // result, status 1 means installed and 0 means not installed, whether by cancel, refusal or
    // error.
    return harness::Run([] {
      installer::StartAnswers();
      installer::InstallerMain();
    });
  }
  // The log's lines without their time and pid.
  std::vector<std::string> Events() const {
    std::istringstream in(harness::ReadFile(log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // Cuts behind the pid's number: in "T pid=7 result status=1" the match is at 1, the next
      // space after it at 7, and the text from 8 on, "result status=1", is kept.
      std::size_t at = line.find(" pid=");
      lines.push_back(line.substr(line.find(' ', at + 1) + 1));
    }
    return lines;
  }
  // Quoted in the same way as the log quotes its host paths, so that tests can compare whole
  // lines.
  std::string Host(char drive) const { return devices::Quoted(medium.Drive(drive).string()); }
};

// Every different screen the console offers to show, in order.
struct ScreenRecorder : harness::Relay {
  std::vector<devices::ScreenBuffer> screens;
  void Drawn() override {
    // Compares with the last kept screen alone. A redraw of unchanged cells adds nothing, so two
    // runs may redraw a different number of times and still match; a screen that comes back after
    // another one is kept again, which preserves the order.
    if (screens.empty() || !(screens.back() == devices::Console.cells))
      screens.push_back(devices::Console.cells);
  }
};

// Makes the same installation twice, once with three Enter keys and once with an answers file, and
// compares the two lists of screens cell by cell. The inner scopes end the first run and its
// recorder before the second one starts.
TEST(UnattendedTest, AnAnsweredRunDrawsThePersonsScreensInTheSameOrder) {
  std::vector<devices::ScreenBuffer> byPerson, byAnswers;
  {
    Unattended run("CD", "C=9000000;D=9000000");
    ASSERT_TRUE(run.Prepare(std::nullopt));
    ScreenRecorder recorder;
    for (int i = 0; i < 3; ++i) harness::Key(harness::kEnter);  // C:, Installieren, Okay
    auto r = run.Install();
    EXPECT_EQ(r.status, 1);
    byPerson = recorder.screens;
  }
  {
    Unattended run("CD", "C=9000000;D=9000000");
    // With two drives offered, the drive is the one thing the file has to settle; the confirmation
    // and the completion are answered without a line of their own.
    ASSERT_TRUE(run.Prepare("drive = C\n"));
    ScreenRecorder recorder;
    auto r = run.Install();
    EXPECT_EQ(r.status, 1);
    run.medium.ExpectCopied(run.medium.Drive('C') / "T3");
    byAnswers = recorder.screens;
  }
  // Has to stop the test on a difference, because the loop below uses byPerson's size to index
  // byAnswers as well.
  ASSERT_EQ(byAnswers.size(), byPerson.size());
  for (std::size_t i = 0; i < byPerson.size(); ++i)
    EXPECT_TRUE(byAnswers[i] == byPerson[i]) << "screen " << i << " of " << byPerson.size();
}

// What reaches the display where a key is read (a person's run) or an answer is given in its
// place (an answered run).
struct ShownRecorder : harness::Relay {
  bool answered = false;  // only the answers' showing counts
  std::vector<devices::ScreenBuffer> screens;
  void Keep() {
    if (screens.empty() || !(screens.back() == devices::Console.cells))
      screens.push_back(devices::Console.cells);
  }
  // Keeps the screen before passing the call on, so it is the one a person sees while the program
  // waits. An answered run may pump as well without asking anything there, hence the flag.
  void Pump(devices::Poll poll) override {
    if (!answered) Keep();
    inner.Pump(poll);
  }
  void Show() override { Keep(); }
};

// A person watching an answered run sees each question as a person answering it would.
TEST(UnattendedTest, AnAnsweredRunShowsEachQuestionWhereItIsAnswered) {
  std::vector<devices::ScreenBuffer> byPerson, byAnswers;
  {
    Unattended run("CD", "C=9000000;D=9000000");
    ASSERT_TRUE(run.Prepare(std::nullopt));
    ShownRecorder recorder;
    for (int i = 0; i < 3; ++i) harness::Key(harness::kEnter);  // C:, Installieren, Okay
    EXPECT_EQ(run.Install().status, 1);
    byPerson = recorder.screens;
  }
  {
    Unattended run("CD", "C=9000000;D=9000000");
    ASSERT_TRUE(run.Prepare("drive = C\n"));
    ShownRecorder recorder;
    // Must be set before Install, or the screens seen at each Pump would be counted too and the
    // list would no longer be one screen per question.
    recorder.answered = true;
    EXPECT_EQ(run.Install().status, 1);
    byAnswers = recorder.screens;
  }
  ASSERT_EQ(byAnswers.size(), 3u);  // the drive menu, the confirmation, the completion
  // Looks for membership, not for equal lists: the person's recorder keeps a screen at any Pump
  // where the cells have changed, so it may hold more than the three questions.
  for (std::size_t i = 0; i < byAnswers.size(); ++i)
    EXPECT_NE(std::find(byPerson.begin(), byPerson.end(), byAnswers[i]), byPerson.end())
        << "screen " << i;
}

// Compares the complete log of a run. The first eight lines are fixed, five copy lines follow,
// then the completion question and the result, fifteen in all. E: is there to show a drive that is
// listed but not offered, and F: to show where the scan stops.
TEST(UnattendedTest, TheLogOfACompletedRunTellsEveryStep) {
  Unattended run("CDE", "C=9000000;D=9000000;E=5");
  ASSERT_TRUE(run.Prepare("drive = D\n"));
  auto r = run.Install();
  EXPECT_EQ(r.status, 1);
  run.medium.ExpectCopied(run.medium.Drive('D') / "T3");
  // The test knows the medium's real directory only at run time, so the expected lines are put
  // together from it and from Host.
  std::string medium = devices::Quoted(run.medium.a.string());
  std::vector<std::string> expected = {
      "start installer " PROGRAM_VERSION " (TAVOREN V3.0) medium A:\\ host=" + medium +
          "; answers from the answers file; screen none",
      "drive C: host=" + run.Host('C') + " free=9000000 offered=yes",
      "drive D: host=" + run.Host('D') + " free=9000000 offered=yes",
      "drive E: host=" + run.Host('E') + " free=5 offered=no",
      "drive F: does not exist: the scan ends there",
      "question drive answer=D: by=answers",
      "question confirmation answer=install by=answers",
      "target D:\\T3 created host=" + devices::Quoted((run.medium.Drive('D') / "T3").string()),
  };
  // The three arrays run in parallel: entry i gives the source, its name on the target and its
  // size. The numbered sources are renamed, TAVOREN3.001 to FILE1.EXE and so on, while BESTELL.DOC
  // keeps its name.
  const char* sources[] = {"TAVOREN3.001", "TAVOREN3.002", "TAVOREN3.003", "TAVOREN3.004",
                           "BESTELL.DOC"};
  const char* dests[] = {"FILE1.EXE", "FILE2.EXE", "FILE3.EXE", "FILE4.EXE", "BESTELL.DOC"};
  const char* bytes[] = {"30000", "2048", "0", "7000", "1753"};
  std::vector<std::string> events = run.Events();
  // The 7 stands for the five copy lines, the completion question and the result. It has to hold
  // before the indexing below, which would otherwise read past the end.
  ASSERT_EQ(events.size(), expected.size() + 7);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(events[i], expected[i]);
  for (int i = 0; i < 5; ++i) {
    std::string copied = std::string("copied A:\\") + sources[i] + " to D:\\T3\\" + dests[i] +
                         " bytes=" + bytes[i] + " ms=";
    // Copy lines start right after the fixed ones, at index 8, so BESTELL.DOC is at 12. Their time
    // differs from run to run; the text up to " ms=" is compared exactly, and after it a digit is
    // enough.
    const std::string& line = events[expected.size() + static_cast<std::size_t>(i)];
    EXPECT_EQ(line.substr(0, copied.size()), copied);
    EXPECT_NE(line.find_first_of("0123456789", copied.size()), std::string::npos) << line;
  }
  EXPECT_EQ(events[events.size() - 2], "question completion answer=okay by=answers");
  EXPECT_EQ(events.back(), "result status=1 installed");
}

// A question the answers leave open ends the run at it with status 0, as a cancel: the
// plain screen, the question in the log, nothing created.
TEST(UnattendedTest, AQuestionLeftOpenEndsTheRunThere) {
  // The cases differ in why the drive cannot be settled: no drive named while two are offered, a
  // drive with too little space, a letter that does not exist, and a single offered drive that is
  // not the one named. The last one fails at the confirmation, since no menu is shown for one
  // drive.
  struct Case {
    const char* disks;
    const char* free;
    const char* answers;
    const char* screen;  // where the run ended
    const char* logged;
    const char* reason;
  } cases[] = {
      {"CD", "C=9000000;D=9000000", "", "Bitte wählen Sie das Ziellaufwerk",
       "question drive not answered: the answers name no drive, and more than one is offered",
       "unanswered"},
      {"CDE", "C=9000000;D=9000000;E=5", "drive = E\n", "Bitte wählen Sie das Ziellaufwerk",
       "question drive not answered: E: is not offered", "no-drive"},
      {"CDE", "C=9000000;D=9000000", "drive = G\n", "Bitte wählen Sie das Ziellaufwerk",
       "question drive not answered: G: is not offered", "no-drive"},
      // One drive is taken without a menu; it is not the one answered.
      {"CD", "C=9000000;D=5", "drive = D\n", "Drücken Sie <I>, um die Installation zu",
       "question confirmation not answered: D: is not offered", "no-drive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    Unattended run(c.disks, c.free);
    ASSERT_TRUE(run.Prepare(c.answers));
    std::string shown;
    struct LastScreen : harness::Relay {
      // A local struct cannot use the test's own local variables, so it gets a pointer to the text
      // instead. The pointer must be set before Install, as the first drawing already writes
      // through it.
      std::string* text;
      void Drawn() override {
        // Drawings whose first cell has the attribute 0x0F are passed over. The text thus stays
        // that of the last other screen, the one with the open question, even when something is
        // drawn after it.
        if (devices::Console.cells[0].attribute != 0x0F) *text = harness::Screen();
      }
    } last;
    last.text = &shown;
    auto r = run.Install();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(shown.find(c.screen), std::string::npos) << shown;
    scenario::ExpectPlainScreen();
    std::vector<std::string> events = run.Events();
    // The two lines checked next are counted from the end, and with fewer than two the unsigned
    // subtraction would wrap round to a huge index.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], c.logged);
    EXPECT_EQ(events.back(), std::string("result status=0 not installed reason=") + c.reason);
    // An open question must end the run before the target directory is made, on the named drive as
    // well as on the others.
    for (char d : std::string(c.disks)) EXPECT_FALSE(fs::exists(run.medium.Drive(d) / "T3"));
  }
}

// Varies the list on the medium and compares the end of the log. A correct list gives checksum=ok,
// no list lets the installation go on with checksum=none, and a wrong hash, a malformed line or a
// source without a line ends it as a read error.
TEST(UnattendedTest, TheLogTellsEachFilesCheckAgainstTheChecksumList) {
  struct Case {
    int listed;                     // the sources the list has lines for; -1: no list
    bool wrongThird;                // the list's line for TAVOREN3.003 has other bytes' hash
    bool damaged;                   // and a line that is none
    std::vector<std::string> tail;  // the log's last lines, ms taken out
  } cases[] = {
      {5,
       false,
       false,
       {"copied A:\\TAVOREN3.004 to C:\\T3\\FILE4.EXE bytes=7000 ms= checksum=ok",
        "copied A:\\BESTELL.DOC to C:\\T3\\BESTELL.DOC bytes=1753 ms= checksum=ok",
        "question completion answer=okay by=answers", "result status=1 installed"}},
      {-1,
       false,
       false,
       {"copied A:\\BESTELL.DOC to C:\\T3\\BESTELL.DOC bytes=1753 ms= checksum=none, the "
        "medium has no TAVOREN3.SUM",
        "question completion answer=okay by=answers", "result status=1 installed"}},
      {5,
       true,
       false,
       {"copied A:\\TAVOREN3.002 to C:\\T3\\FILE2.EXE bytes=2048 ms= checksum=ok",
        "failure \"Fehler beim Lesen der Datei A:\\\\TAVOREN3.003\" reason=\"its bytes differ from "
        "its line in TAVOREN3.SUM\"",
        "result status=0 not installed reason=read-error"}},
      {5,
       false,
       true,
       {"failure \"Fehler beim Lesen der Datei A:\\\\TAVOREN3.SUM\" reason=\"the checksum list is "
        "damaged: line 6: not an XXH128 line (32 hex digits, two spaces, the name)\"",
        "result status=0 not installed reason=read-error"}},
      {4,
       false,
       false,
       {"failure \"Fehler beim Lesen der Datei A:\\\\TAVOREN3.SUM\" reason=\"the checksum list is "
        "damaged: it has no line for BESTELL.DOC\"",
        "result status=0 not installed reason=read-error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail.front());
    Unattended run("C", "C=9000000");
    std::string list;
    // With -1 the loop does not run and no file is written below, so the medium has no list at
    // all. With 4 it stops before BESTELL.DOC, which is the name the expected failure mentions.
    for (int i = 0; i < c.listed; ++i) {
      std::string bytes = harness::ReadFile(run.medium.a / scenario::kSources[i]);
      // Index 2 is TAVOREN3.003. Its line stays well formed but carries the hash of other bytes,
      // so the list itself is accepted and the failure comes at that file, after TAVOREN3.002 has
      // been copied and found ok.
      if (i == 2 && c.wrongThird) bytes = "other bytes";
      list += scenario::ChecksumLine(bytes, scenario::kSources[i]);
    }
    if (c.damaged) list += "not a line\n";
    if (c.listed >= 0) harness::WriteFile(run.medium.a / "TAVOREN3.SUM", list);
    ASSERT_TRUE(run.Prepare(""));
    run.Install();
    std::vector<std::string> events = run.Events();
    ASSERT_GE(events.size(), c.tail.size());
    for (std::size_t i = 0; i < c.tail.size(); ++i) {
      std::string line = events[events.size() - c.tail.size() + i];
      std::size_t ms = line.find(" ms=");
      // Takes out the digits alone: " ms=12 checksum=ok" becomes " ms= checksum=ok". If the digits
      // end the line, the search gives npos, the count becomes very large, and erase stops at the
      // end of the string.
      if (ms != std::string::npos)
        line.erase(ms + 4, line.find_first_not_of("0123456789", ms + 4) - ms - 4);
      std::size_t host = line.find(" host=");
      if (host != std::string::npos) line = line.substr(0, host) + " host=\"\"";
      EXPECT_EQ(line, c.tail[i]);
    }
  }
}

// An empty answers file and an explicit "cancel" must come to the same: the run ends with status 0
// and the directory keeps its content. Replacing what is there takes the explicit "install".
TEST(UnattendedTest, AnExistingDirectoryIsLeftAloneUnlessTheAnswersSayInstall) {
  for (const char* answer :
       {"", "existing-directory = cancel\n", "existing-directory = install\n"}) {
    SCOPED_TRACE(answer);
    Unattended run("C", "C=9000000");
    fs::path t3 = run.medium.Drive('C') / "T3";
    fs::create_directories(t3);
    harness::WriteFile(t3 / "FILE1.EXE", "the user's own");
    ASSERT_TRUE(run.Prepare(answer));
    auto r = run.Install();
    // The newline belongs to the search text, which matches the answer at the end of the line; the
    // key "existing-directory" does not contain it.
    bool install = std::string(answer).find("install\n") != std::string::npos;
    EXPECT_EQ(r.status, install ? 1 : 0);
    std::vector<std::string> events = run.Events();
    // Index 4, because one offered drive brings no drive question: before it come the start, drive
    // C:, the end of the scan at D: and the confirmation.
    EXPECT_EQ(events[4], "target C:\\T3 found host=" + devices::Quoted(t3.string()));
    EXPECT_EQ(events[5], std::string("question existing-directory answer=") +
                             (install ? "install" : "cancel") + " by=answers");
    if (install) {
      run.medium.ExpectCopied(t3);
    } else {
      scenario::ExpectPlainScreen();
      EXPECT_EQ(harness::ReadFile(t3 / "FILE1.EXE"), "the user's own");
      // The count shows that nothing was added beside the user's file; the content check above
      // could not tell that.
      EXPECT_EQ(std::distance(fs::directory_iterator(t3), fs::directory_iterator()), 1);
    }
  }
}

// Takes TAVOREN3.003 off the medium under both settings. With "fail" the run ends with a read
// error, and with "wait" it asks a person for the diskette and goes on once the file is back.
TEST(UnattendedTest, AMissingSourceIsAReadErrorOfItUnlessAPersonIsWaitedFor) {
  {
    Unattended run("C", "C=9000000");
    fs::remove(run.medium.a / "TAVOREN3.003");
    ASSERT_TRUE(run.Prepare("missing-source = fail\n"));
    auto r = run.Install();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Row(3), harness::Pad("Fehler beim Lesen der Datei A:\\TAVOREN3.003"));
    // Files copied before the failure stay on the target: FILE2.EXE is there, and nothing is left
    // under the name FILE3.EXE.
    EXPECT_TRUE(fs::exists(run.medium.Drive('C') / "T3" / "FILE2.EXE"));
    EXPECT_FALSE(fs::exists(run.medium.Drive('C') / "T3" / "FILE3.EXE"));
    std::vector<std::string> events = run.Events();
    // The log quotes its texts and doubles each backslash in them, so the path has one backslash
    // on the screen and two here.
    EXPECT_EQ(events[events.size() - 2],
              "failure \"Fehler beim Lesen der Datei A:\\\\TAVOREN3.003\" reason=\"No such file or "
              "directory\"");
    EXPECT_EQ(events.back(), "result status=0 not installed reason=read-error");
  }
  {
    // A person at the terminal inserts the diskette; every other question is answered.
    Unattended run("C", "C=9000000");
    fs::path missing = run.medium.a / "TAVOREN3.003";
    // Read before the file is removed, so that the very same bytes can be put back and
    // ExpectCopied can still find the source to compare with.
    std::string bytes = harness::ReadFile(missing);
    fs::remove(missing);
    ASSERT_TRUE(run.Prepare("missing-source = wait\n", false, true));
    // The script's order matters: first the prompt must be on the screen, then the file comes
    // back, and then Enter answers. With Enter before the file, the source would still be missing
    // when the run looks again.
    harness::Expect("Bitte die Diskette \"TAVOREN Disk 1\" in Laufwerk");
    harness::Do([&] { harness::WriteFile(missing, bytes); });
    harness::Key(harness::kEnter);
    auto r = run.Install();
    EXPECT_EQ(r.status, 1);
    run.medium.ExpectCopied(run.medium.Drive('C') / "T3");
    std::vector<std::string> events = run.Events();
    // The diskette question alone is logged as by=person, although the run has an answers file.
    EXPECT_NE(std::find(events.begin(), events.end(), "question diskette answer=okay by=person"),
              events.end());
  }
}

// Prepare's terminal flag is left at false here, so nobody could answer the prompt. The refusal
// comes from PrepareOptions, before any run is started.
TEST(UnattendedTest, WaitingForADisketteIsRefusedWithoutAScreen) {
  Unattended run("C", "C=9000000");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(run.Prepare("missing-source = wait\n"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "installer: " + (run.files / "answers.txt").string() +
                ": missing-source = wait needs a screen, so that a person can insert the "
                "diskette\n");
}

TEST(UnattendedTest, KeysTypedDuringAnAnsweredRunAreThrownAwayAndF1OpensNoHelp) {
  Unattended run("CD", "C=9000000;D=9000000");
  ASSERT_TRUE(run.Prepare("drive = D\n"));
  // These keys are waiting before the run begins. If one were taken as an answer, Esc could cancel
  // the installation and Down could move the menu's choice, so a completed copy to D: shows that
  // they had no effect.
  harness::Preload({{0, harness::kF1}, {harness::kEsc, 0}, {'a', 0}, {0, harness::kDown}});
  struct HelpWatch : harness::Relay {
    bool helpShown = false;
    void Drawn() override {
      // Searches the whole screen for the word, so the test also fails if an ordinary screen of
      // the installation comes to contain "Hilfe".
      if (harness::Screen().find("Hilfe") != std::string::npos) helpShown = true;
    }
  } watch;
  auto r = run.Install();
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(watch.helpShown);
  run.medium.ExpectCopied(run.medium.Drive('D') / "T3");
}

TEST(UnattendedTest, AMouseButtonHeldDownIsNotWaitedFor) {
  Unattended run("CD", "C=9000000;D=9000000");
  ASSERT_TRUE(run.Prepare("drive = D\n"));
  // Pressed once the welcome window is up, and never released.
  struct Press : harness::Relay {
    bool pressed = false;
    void Drawn() override {
      if (pressed || harness::Screen().find("Installationsprogramm für") == std::string::npos)
        return;
      // Set before the mouse event is delivered, so that a drawing caused by the event finds it
      // set and does not press again.
      pressed = true;
      devices::DeliverMouse(40, 12, 1);
    }
  } press;
  auto r = run.Install();
  // Without this check the test would also pass if the welcome text were changed and the button
  // never pressed.
  EXPECT_TRUE(press.pressed);
  EXPECT_EQ(r.status, 1);
  run.medium.ExpectCopied(run.medium.Drive('D') / "T3");
}

// Records a run made with keys, then feeds the record to a second run as its answers file. The
// target directory exists beforehand in both, so that the question about it comes up and its
// answer has to be recorded.
TEST(UnattendedTest, ARecordedRunReplaysAsTheSameInstallation) {
  // Declared outside both scopes, because the record has to outlive the first run and its own
  // directory.
  harness::TempDir keep;
  fs::path record = keep / "record.txt";
  {
    Unattended run("CD", "C=9000000;D=9000000");
    fs::create_directories(run.medium.Drive('D') / "T3");
    ASSERT_TRUE(run.Prepare(std::nullopt, true));
    harness::Key('d');  // the drive menu
    harness::Key('i');  // the confirmation
    harness::Key('i');  // the existing-directory warning
    harness::Key(harness::kEnter);
    auto r = run.Install();
    EXPECT_EQ(r.status, 1);
    // Holds the choices that a replay needs. The confirmation and the completion were answered as
    // well, but have no line.
    EXPECT_EQ(harness::ReadFile(run.files / "record.txt"),
              "# TAVOREN V3.0: the answers of a recorded installation\ndrive = D\n"
              "existing-directory = install\n");
    fs::copy_file(run.files / "record.txt", record);
    // Nothing else is left in the record's directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(run.files.path), fs::directory_iterator()),
              2);  // the record and the log
  }
  {
    Unattended run("CD", "C=9000000;D=9000000");
    // Has to be made anew, since the second run has its own medium; without it the recorded
    // existing-directory answer would not be put to use.
    fs::create_directories(run.medium.Drive('D') / "T3");
    ASSERT_TRUE(run.Prepare(harness::ReadFile(record)));
    auto r = run.Install();
    EXPECT_EQ(r.status, 1);
    run.medium.ExpectCopied(run.medium.Drive('D') / "T3");
    EXPECT_FALSE(fs::exists(run.medium.Drive('C') / "T3"));
  }
}

// A record renamed into place whose directory entry the disk did not confirm is not called
// unwritten: the note says what happened.
TEST(UnattendedTest, ARecordWrittenButNotConfirmedSaysSo) {
  harness::TempDir dir;
  fs::path log = dir / "run.log";
  // The steps run in a child process, so the outcome comes back as its exit status: 3 when the
  // options were refused, 1 when the note on stderr is not as expected, 2 when the log is not, and
  // 0 when both are right.
  int status = harness::InChild(
      [] { return true; },
      [&] {
        installer::Options options;
        options.record = (dir / "record.txt").string();
        options.log = log.string();
        if (!installer::PrepareOptions(options, true)) return 3;
        // Drives are numbered from A: as 1, so 4 is the D that the record shows below.
        installer::RecordDrive(4);
        testing::internal::CaptureStderr();
        {
          // The failure lasts for this scope, so it hits FinishRecord but not the notes and the
          // log written afterwards.
          harness::FailingDirectorySync failing(EIO);
          installer::FinishRecord();
        }
        devices::WriteChannelNotes();
        std::string notes = testing::internal::GetCapturedStderr();
        devices::ResetEventLog();
        if (notes.find("was written, but the disk did not confirm its "
                       "directory's entry (Input/output error)") == std::string::npos)
          return 1;
        return harness::ReadFile(log).find(
                   " written, but its directory's entry may not be on "
                   "the disk: Input/output error\n") == std::string::npos
                   ? 2
                   : 0;
      });
  EXPECT_EQ(status, 0);
  // The record is in place and complete in spite of the reported error, which is why the messages
  // must say "written".
  EXPECT_EQ(harness::ReadFile(dir / "record.txt"),
            "# TAVOREN V3.0: the answers of a recorded installation\ndrive = D\n");
}

// A record left by an earlier run must survive a cancelled one. The old file says C and the keys
// choose D, so any writing before the installation is complete would show in the final comparison.
TEST(UnattendedTest, AnIncompleteRunRecordsNothing) {
  Unattended run("CD", "C=9000000;D=9000000");
  harness::WriteFile(run.files / "record.txt", "drive = C\n");
  ASSERT_TRUE(run.Prepare(std::nullopt, true));
  harness::Key('d');
  harness::Key(harness::kEsc);  // cancels at the confirmation
  auto r = run.Install();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(harness::ReadFile(run.files / "record.txt"), "drive = C\n");
}

// Whether the record can be written is tested before the installation, not after it. The same
// message goes to stderr and, quoted, into the log, followed by the result line with
// reason=refused.
TEST(UnattendedTest, ARecordThatCouldNeverBeWrittenIsRefusedAtStart) {
  harness::TempDir dir;
  fs::create_directory(dir / "record.d");
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "missing" / "record.txt",
       "its directory cannot take a new file: No such file or "
       "directory"},
      {dir / "record.d", "it is a directory"},
  };
  for (const auto& [path, why] : cases) {
    installer::Options options;
    options.record = path.string();
    options.log = (dir / "run.log").string();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(installer::PrepareOptions(options, true));
    std::string message = "--record " + devices::Quoted(path.string()) + ": " + why;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "installer: " + message + "\n");
    devices::ResetEventLog();
    std::string log = harness::ReadFile(dir / "run.log");
    EXPECT_NE(log.find(" start refused: " + devices::Quoted(message) + "\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(" result status=0 not installed reason=refused\n"), std::string::npos);
    // Removed so that the second case's searches cannot be met by lines from the first.
    fs::remove(dir / "run.log");
  }
}

// Two options naming one file: refused before anything is opened, so that nothing is lost.
TEST(UnattendedTest, TwoOptionsNamingOneFileAreRefusedAndNothingIsWritten) {
  harness::TempDir dir;
  harness::WriteFile(dir / "a.txt", "drive = C\n");
  // One link leads to an existing file, the other to a name that does not exist yet. Comparing the
  // paths as text would miss both, and comparing inodes would miss the second.
  fs::create_symlink(dir / "a.txt", dir / "link.txt");
  fs::create_symlink(dir / "new.txt", dir / "dangling.txt");
  struct Case {
    std::optional<fs::path> answers, record, log;
    const char* first;
    const char* second;
  } cases[] = {
      {dir / "a.txt", dir / "a.txt", std::nullopt, "--answers", "--record"},
      {dir / "a.txt", std::nullopt, dir / "link.txt", "--answers", "--log"},
      {std::nullopt, dir / "x" / ".." / "a.txt", dir / "a.txt", "--record", "--log"},
      // Neither there yet: the same path all the same.
      {std::nullopt, dir / "new.txt", dir / "." / "new.txt", "--record", "--log"},
      {std::nullopt, dir / "dangling.txt", dir / "new.txt", "--record", "--log"},
  };
  // Needed for the path "x/../a.txt" to resolve. It may come after the table, because the paths
  // there are mere text until PrepareOptions looks at them.
  fs::create_directory(dir / "x");
  for (const Case& c : cases) {
    installer::Options options;
    std::vector<std::string> named;
    // Assigns the option and keeps its text in one step. Two options are set in each case and they
    // are taken in the order answers, record, log, so named[0] belongs to c.first and named[1] to
    // c.second.
    if (c.answers) named.push_back((options.answers = c.answers->string()).value());
    if (c.record) named.push_back((options.record = c.record->string()).value());
    if (c.log) named.push_back((options.log = c.log->string()).value());
    SCOPED_TRACE(named[0] + " " + named[1]);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(installer::PrepareOptions(options, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("installer: ") + c.first + " " + devices::Quoted(named[0]) + " and " +
                  c.second + " " + devices::Quoted(named[1]) +
                  " name the same file; nothing was written\n");
    // This refusal comes before the log is opened, so unlike the others it is told on stderr
    // alone.
    EXPECT_FALSE(devices::EventsRecorded());
    EXPECT_EQ(harness::ReadFile(dir / "a.txt"), "drive = C\n");
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
  }
  // Different files are no mistake.
  installer::Options options;
  options.answers = (dir / "a.txt").string();
  options.record = (dir / "b.txt").string();
  options.log = (dir / "c.log").string();
  EXPECT_TRUE(installer::PrepareOptions(options, true));
  devices::ResetEventLog();
}

// An answers "file" that nobody will ever write would be waited on for ever; one a program
// writes into, as <(...) gives, is read.
TEST(UnattendedTest, AnAnswersFileThatCouldHangTheRunIsRefusedAtStart) {
  harness::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = (dir / "socket").string();
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  // Binding creates the socket's entry in the directory, which is what the refused path names;
  // nothing ever listens on it.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::pair<std::string, const char*> refused[] = {
      {(dir / "fifo").string(), "it is a pipe that no program writes into"},
      {"/dev/zero", "it is a device"},
      {socketPath, "it is a socket"},
      {dir.path.string(), "it is a directory"},
  };
  for (const auto& [path, why] : refused) {
    installer::Options options;
    options.answers = path;
    options.log = (dir / "run.log").string();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(installer::PrepareOptions(options, true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "installer: " + path + ": cannot be read: " + why + "\n");
    devices::ResetEventLog();
  }
  close(sock);
  installer::Options empty;
  // A device like the refused /dev/zero, but one that ends at once, so it is accepted as an empty
  // answers file.
  empty.answers = "/dev/null";  // no answers at all
  EXPECT_TRUE(installer::PrepareOptions(empty, true));
  // A pipe with a writer: what it has written, and what it writes later, is read.
  for (bool early : {true, false}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // In the early case the line is already in the pipe when the options are read. In the other
    // the child writes it after 50 ms, so the reader has to wait for a writer that is still
    // silent.
    if (early) {
      ASSERT_EQ(write(fds[1], "drive = D\n", 10), 10);
    }
    pid_t writer = fork();
    if (writer == 0) {
      close(fds[0]);
      usleep(50000);
      if (!early && write(fds[1], "drive = D\n", 10) != 10) _exit(1);
      _exit(0);
    }
    // The parent's copy of the write end must go before the read: end of file comes when no write
    // end is left open, and with this one open the child's exit would not bring it.
    close(fds[1]);
    installer::Options options;
    options.answers = "/dev/fd/" + std::to_string(fds[0]);
    EXPECT_TRUE(installer::PrepareOptions(options, true)) << early;
    close(fds[0]);
    waitpid(writer, nullptr, 0);
  }
}

TEST(UnattendedTest, EveryRefusalAfterTheLogOpensIsInTheLogWithItsReason) {
  Unattended run("C", "C=9000000");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(run.Prepare("drive = C\nwhat = ever\0x\n"));
  std::string message = testing::internal::GetCapturedStderr();
  // The whole line, past its NUL byte.
  EXPECT_NE(message.find("\"what\" is no key"), std::string::npos) << message;
  devices::ResetEventLog();
  std::vector<std::string> events = run.Events();
  ASSERT_EQ(events.size(), 2u);
  // Turns the stderr text into the logged one: the first 11 characters are "installer: ", and the
  // length less 12 leaves out those and the final newline.
  EXPECT_EQ(events[0],
            "start refused: " + devices::Quoted(message.substr(11, message.size() - 12)));
  EXPECT_EQ(events[1], "result status=0 not installed reason=refused");
}

TEST(UnattendedTest, AValueWithANulIsShownWholeAndALongOneCut) {
  Unattended run("C", "C=9000000");
  testing::internal::CaptureStderr();
  // The length is given because a string made from the literal alone would stop at the NUL. The 12
  // bytes are nine up to C, the NUL, D and the newline.
  EXPECT_FALSE(run.Prepare(std::string("drive = C\0D\n", 12)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "installer: " + (run.files / "answers.txt").string() +
                ":1: drive \"C\\x00D\" is no hard-disk drive: a letter from C to Z\n");
  devices::ResetEventLog();
  testing::internal::CaptureStderr();
  // A value of 300 characters is shown as its first 200 followed by "...", so one bad line cannot
  // flood the message.
  EXPECT_FALSE(run.Prepare("drive = " + std::string(300, 'x') + "\n"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "installer: " + (run.files / "answers.txt").string() + ":1: drive \"" +
                std::string(200, 'x') + "...\" is no hard-disk drive: a letter from C to Z\n");
  devices::ResetEventLog();
}

// Root's log in /tmp: a link another user put there is not followed (the kernel's rule where
// fs.protected_symlinks is on); one of its own, or of the directory's owner, is.
TEST(UnattendedTest, ALogLinkAnotherUserPlantedInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
  harness::TempDir dir;
  fs::path shared = dir / "tmp";
  fs::create_directory(shared);
  // Set by chmod, because the mode of a newly created directory is subject to the umask. The
  // sticky and world-writable bits together are what the refusal depends on.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  harness::WriteFile(dir / "victim", "precious\n");
  fs::create_symlink(dir / "victim", shared / "x.log");
  // Uses lchown, which changes the owner of the link itself; chown would follow it and change the
  // victim file.
  ASSERT_EQ(lchown((shared / "x.log").c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_FALSE(devices::OpenEventLog((shared / "x.log").string(), error));
  EXPECT_EQ(error, "cannot open the log " + devices::Quoted((shared / "x.log").string()) +
                       ": it is a symbolic link of another user in the sticky, world-writable "
                       "directory " +
                       devices::Quoted(shared.string()) + ", and such a link is not followed");
  EXPECT_EQ(harness::ReadFile(dir / "victim"), "precious\n");
  // Its own link is followed, and so is one outside a shared directory.
  ASSERT_EQ(lchown((shared / "x.log").c_str(), 0, 0), 0);
  EXPECT_TRUE(devices::OpenEventLog((shared / "x.log").string(), error)) << error;
  devices::ResetEventLog();
  // The link still belongs to another user, but its directory is not a shared sticky one, so it is
  // followed. This shows that the owner alone does not decide.
  fs::create_symlink(dir / "victim", dir / "own.log");
  ASSERT_EQ(lchown((dir / "own.log").c_str(), 65534, 65534), 0);
  EXPECT_TRUE(devices::OpenEventLog((dir / "own.log").string(), error)) << error;
  devices::ResetEventLog();
}

// A launcher that adds its own lines to the log learns which file the installer took.
TEST(UnattendedTest, TheOutputDescriptorNamesTheLogFileAccepted) {
  Unattended run("C", "C=9000000");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string error;
  ASSERT_TRUE(installer::SetOutputFd(std::to_string(fds[1]), error)) << error;
  ASSERT_TRUE(run.Prepare(""));
  // Closed before the read, so that this end does not keep the reader waiting if nothing was
  // written.
  close(fds[1]);
  // Zeroed, and read with one byte less than its size, so the text stays terminated when it is
  // made into a string below.
  char buffer[100] = {};
  ASSERT_GT(read(fds[0], buffer, sizeof buffer - 1), 0);
  close(fds[0]);
  // The setting is global and would outlast the test. Its descriptor number is closed by now and
  // may soon belong to another file, which a later run would then write into.
  installer::OutputFd = -1;
  devices::ResetEventLog();
  struct stat st;
  ASSERT_EQ(stat(run.log.c_str(), &st), 0);
  // Device and inode identify the file itself, whatever path leads to it, so a launcher can tell
  // whether its own path means the same log.
  EXPECT_EQ(std::string(buffer),
            "log=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "\n");
}

}  // namespace

namespace {

// require-checksums = yes refuses a medium without a list before anything is drawn or written;
// a medium with one installs, checked.
TEST(UnattendedTest, RequiredChecksumsRefuseAMediumWithoutAList) {
  for (bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "a list" : "no list");
    Unattended run("C", "C=9000000");
    if (listed) {
      std::string list;
      for (const char* source : scenario::kSources)
        list += scenario::ChecksumLine(harness::ReadFile(run.medium.a / source), source);
      harness::WriteFile(run.medium.a / "TAVOREN3.SUM", list);
    }
    // Prepare succeeds with and without the list; the refusal comes during Install, although the
    // log words it as a refused start.
    ASSERT_TRUE(run.Prepare("require-checksums = yes\n"));
    auto r = run.Install();
    EXPECT_EQ(r.status, listed ? 1 : 0);
    // Without a list the target directory must not even be created, so its existence follows the
    // flag.
    EXPECT_EQ(fs::exists(run.medium.Drive('C') / "T3"), listed);
    std::vector<std::string> events = run.Events();
    ASSERT_GE(events.size(), 2u);
    if (!listed) {
      EXPECT_EQ(events[events.size() - 2],
                "start refused: \"the medium has no checksum list A:\\\\TAVOREN3.SUM, and the "
                "answers require one (require-checksums = yes)\"");
      EXPECT_EQ(events.back(), "result status=0 not installed reason=refused");
    }
  }
}

// The same from the command line (install.sh passes it on), with or without answers.
TEST(UnattendedTest, RequireChecksumsOnTheCommandLineRefusesAMediumWithoutAList) {
  Unattended run("C", "C=9000000");
  // Filled in by hand because Prepare has no parameter for this option. No answers file is named,
  // which shows that the requirement holds for a person's run too.
  installer::Options options;
  options.requireChecksums = true;
  options.log = run.log.string();
  ASSERT_TRUE(installer::PrepareOptions(options, true));
  auto r = run.Install();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(fs::exists(run.medium.Drive('C') / "T3"));
  std::vector<std::string> events = run.Events();
  ASSERT_GE(events.size(), 2u);
  // A search backwards from position 0 can match at the very start or not at all, so a result of 0
  // means that the line begins with this text. The rest of the message is left open.
  EXPECT_EQ(events[events.size() - 2].rfind("start refused: \"the medium has no checksum list", 0),
            0u)
      << events[events.size() - 2];
  EXPECT_EQ(events.back(), "result status=0 not installed reason=refused");
}

}  // namespace
