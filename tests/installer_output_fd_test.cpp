// --output-fd: the descriptor refused or taken at start, and what the installation writes to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/event_log.h"
#include "installer/command_line.h"
#include "installer/main_sequence.h"
#include "tests/installer_scenario.h"

namespace {

namespace fs = std::filesystem;

// Owns both ends of a pipe. -1 marks an end that is not open, so a test that closes an end itself
// must set the member to -1; otherwise the destructor closes that number again, and by then it may
// belong to another file.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
    // Drain is called while this process still holds the writing end, so an empty pipe gives no
    // end of file and a blocking read would hang.
    fcntl(read, F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  // Takes out what has been written so far. The loop ends on 0 (no writer left) as well as on -1
  // (nothing there at the moment), and a second call returns only what was written in between.
  std::string Drain() const {
    std::string all;
    char buffer[4096];
    // The member read hides the function of the same name here, hence the :: in the call below.
    ssize_t n;
    while ((n = ::read(read, buffer, sizeof buffer)) > 0) all.append(buffer, n);
    return all;
  }
};

// Runs the command line reader over args as a program start would, with "installer" put in as
// argv[0]. The options are dropped; callers look at the result and at installer::OutputFd.
installer::CommandLine Read(std::vector<std::string> args) {
  args.insert(args.begin(), "installer");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so they are taken only after the insertion, which
  // may move the strings.
  for (auto& a : args) argv.push_back(a.data());
  // OutputFd is global: without the reset a descriptor from an earlier call would pass for the
  // result of this one.
  installer::OutputFd = -1;
  installer::Options options;
  return installer::ReadCommandLine(static_cast<int>(argv.size()), argv.data(), options);
}

// What the program writes on standard error once the terminal is given back.
std::string NotesAfterRestore() {
  // Standard error is pointed at a pipe for the one call and then put back. Nobody reads during
  // the call, so the notes have to fit into the pipe's buffer.
  Pipe p;
  int saved = dup(STDERR_FILENO);
  dup2(p.write, STDERR_FILENO);
  devices::WriteChannelNotes();
  dup2(saved, STDERR_FILENO);
  close(saved);
  return p.Drain();
}

TEST(OutputFdOption, TakesAnOpenWritableDescriptorFrom3On) {
  Pipe p;
  // With a standard descriptor closed the pipe could get a number below 3, which the option
  // refuses; the test would then fail for the wrong reason.
  ASSERT_GE(p.write, 3);
  const std::string n = std::to_string(p.write);
  // The value as an argument of its own, joined with "=", and after another argument.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--output-fd", n}, {"--output-fd=" + n}, {"x", "--output-fd", n}}) {
    EXPECT_EQ(Read(args), installer::CommandLine::kRun) << args.back();
    EXPECT_EQ(installer::OutputFd, p.write) << args.back();
  }
  EXPECT_EQ(Read({"x"}), installer::CommandLine::kRun);
  EXPECT_EQ(installer::OutputFd, -1) << "no option, no descriptor";
  EXPECT_EQ(Read({"--output-fd", "1"}), installer::CommandLine::kRefused);
}

TEST(OutputFdOption, RefusesABadDescriptorWithTheReason) {
  Pipe p;
  // A number that was open a moment ago and is closed now. Nothing may be opened before the loop
  // below, or the number could be in use again.
  int closed = dup(p.write);
  close(closed);
  const std::string r = std::to_string(p.read), c = std::to_string(closed);
  // The cases go from text that is no plain decimal number, or one too large, through the
  // terminal's descriptors to numbers of the right form that fail on the descriptor itself: one
  // closed, one open for reading only.
  struct Case {
    std::string value, error;
  } cases[] = {
      {"", "--output-fd: \"\" is not a descriptor number"},
      {"three", "--output-fd: \"three\" is not a descriptor number"},
      {"3x", "--output-fd: \"3x\" is not a descriptor number"},
      {"-4", "--output-fd: \"-4\" is not a descriptor number"},
      {"+4", "--output-fd: \"+4\" is not a descriptor number"},
      {"99999999999", "--output-fd: \"99999999999\" is not a descriptor number"},
      {"1", "--output-fd: 1 belongs to the terminal; use a descriptor from 3 on"},
      {"0", "--output-fd: 0 belongs to the terminal; use a descriptor from 3 on"},
      {c, "--output-fd: " + c + ": Bad file descriptor"},
      {r, "--output-fd: " + r + " is not open for writing"},
  };
  for (const Case& k : cases) {
    std::string error;
    // Set before each case, so that -1 afterwards shows that the refused value was not stored.
    installer::OutputFd = -1;
    EXPECT_FALSE(installer::SetOutputFd(k.value, error)) << k.error;
    EXPECT_EQ(error, k.error);
    EXPECT_EQ(installer::OutputFd, -1) << k.error;
  }
}

// The whole installation with the descriptor given: after the closing text the target's host
// path and one line end, nothing else; status 1.
class OutputFdRunTest : public ::testing::Test {
 protected:
  scenario::Medium medium;
  Pipe pipe;
  void SetUp() override {
    harness::Boot();
    medium.WriteSources({3000, 2048, 0, 100, 1753});
    // Set directly, without the command line; the pipe is open already, as the fixture's members
    // are built before SetUp.
    installer::OutputFd = pipe.write;
  }
  // Runs before the pipe member is destroyed, so the global does not go on naming a closed
  // descriptor in later tests.
  void TearDown() override { installer::OutputFd = -1; }
};

TEST_F(OutputFdRunTest, ACompletedInstallationWritesTheTargetsHostPath) {
  // C: has 100 bytes free and D: 7000000, so the installation goes to D: and the path written must
  // follow that choice.
  medium.Map("CD", "C=100;D=7000000");
  harness::Key('i');
  harness::Expect("Festplatte im Verzeichnis D:\\T3 installiert.");
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(pipe.Drain(), (medium.Drive('D') / "T3").string() + "\n");
  // A write that succeeded leaves no note behind.
  EXPECT_EQ(NotesAfterRestore(), "");
}

// An existing target spelt in lower case: the path names it as it is on the host.
TEST_F(OutputFdRunTest, TheTargetsNameAsTheHostHasIt) {
  medium.Map("C", "C=7000000");
  fs::create_directory(medium.Drive('C') / "t3");
  harness::Key('i');
  harness::Expect("ACHTUNG! Ein Verzeichnis \\T3 existiert bereits auf");
  harness::Key('i');
  harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(pipe.Drain(), (medium.Drive('C') / "t3").string() + "\n");
}

TEST_F(OutputFdRunTest, NothingIsWrittenOnACancel) {
  medium.Map("C", "C=7000000");
  harness::Key('a');
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pipe.Drain(), "");
  EXPECT_EQ(NotesAfterRestore(), "");
}

// The reader went away: the write fails (not the process, by SIGPIPE), the failure is kept for
// below the plain screen, and the installation still counts as complete.
TEST_F(OutputFdRunTest, AFailedWriteIsReportedAndTheStatusStays1) {
  medium.Map("C", "C=7000000");
  // With its only reading end closed the pipe has no reader, so a write to it fails with EPIPE.
  // The -1 keeps the destructor from closing the number a second time.
  close(pipe.read);
  pipe.read = -1;
  harness::Key('i');
  harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(NotesAfterRestore(),
            "installer: --output-fd " + std::to_string(pipe.write) + ": Broken pipe\n");
  EXPECT_EQ(harness::Row(1), harness::Pad("Installation war erfolgreich."));
}

}  // namespace
