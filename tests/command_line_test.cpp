/*
 * Checks how an argument list becomes Options and a result: run, answered or refused. The cases go
 * through Read, which builds an argv, captures both output streams and hands back the result with
 * the text of standard error. Accepted forms come first, then help and version, then mistakes with
 * their exact messages.
 */
#include "installer/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using installer::CommandLine;
using installer::Options;

CommandLine Read(std::vector<std::string> args, Options& options, std::string& err) {
  std::vector<char*> argv;
  // The name goes in before the pointers are taken: a later insert could move the strings and
  // leave argv dangling.
  args.insert(args.begin(), "installer");
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  CommandLine result =
      installer::ReadCommandLine(static_cast<int>(argv.size()), argv.data(), options);
  // The text is dropped, but the capture must still be ended, since GoogleTest allows one per
  // stream at a time.
  testing::internal::GetCapturedStdout();
  err = testing::internal::GetCapturedStderr();
  return result;
}

TEST(CommandLineTest, OptionsTakeTheirFilesEitherWay) {
  Options o;
  std::string err;
  ASSERT_EQ(Read({"--answers", "a.txt", "--log=run.log", "word", "--record", "r.txt", "--no-screen",
                  "--require-checksums"},
                 o, err),
            CommandLine::kRun)
      << err;
  EXPECT_EQ(o.answers, "a.txt");
  EXPECT_EQ(o.log, "run.log");
  EXPECT_EQ(o.record, "r.txt");
  EXPECT_TRUE(o.noScreen);
  EXPECT_TRUE(o.requireChecksums);
  Options none;
  EXPECT_EQ(Read({}, none, err), CommandLine::kRun);
  EXPECT_FALSE(none.answers || none.log || none.record || none.noScreen || none.requireChecksums);
  Options words;
  EXPECT_EQ(Read({"A:", "setup"}, words, err), CommandLine::kRun);
}

TEST(CommandLineTest, HelpAndVersionWinOverAnyMistake) {
  for (const char* first : {"--help", "-h", "--version"}) {
    Options o;
    std::string err;
    // The mistakes stand on both sides: an unknown option before the request and a --log without
    // its file after it.
    EXPECT_EQ(Read({"--bogus", first, "--log"}, o, err), CommandLine::kAnswered) << first;
    EXPECT_EQ(err, "");
  }
}

TEST(CommandLineTest, MistakesAreRefusedWithWhy) {
  // A null message marks arguments that must be accepted. In the row "--log", "--no-screen" the
  // second word is not taken as the file name, because it is an option itself.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--answer", "a.txt"}, "unknown option --answer"},
      {{"/S"}, nullptr},  // no option: ignored
      {{"-"}, "unknown option -"},
      {{"--log"}, "--log needs a file name"},
      {{"--log="}, "--log needs a file name"},
      {{"--log", "--no-screen"}, "--log needs a file name"},
      {{"--record", "a", "--record=b"}, "--record is given twice"},
      {{"--answers", "a", "--no-screen", "--no-screen"}, "--no-screen is given twice"},
      {{"--no-screen"}, "--no-screen needs --answers: without a screen nobody could answer"},
      {{"--no-screen=yes", "--answers", "a"}, "unknown option --no-screen=yes"},
  };
  for (const auto& [args, why] : cases) {
    Options o;
    std::string err;
    CommandLine result = Read(args, o, err);
    if (!why) {
      EXPECT_EQ(result, CommandLine::kRun) << args[0];
      continue;
    }
    EXPECT_EQ(result, CommandLine::kRefused) << args[0];
    EXPECT_EQ(err, std::string("installer: ") + why + " (see installer --help)\n") << args[0];
  }
}

}  // namespace
