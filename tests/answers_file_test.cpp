/*
 * Pins down how an answers file is read, refused and written back. Tables of text go through
 * ParseAnswers, which fills an AnswersFile or an error string, and the result is compared with the
 * expected fields or the exact message. ReadAnswersFile is then run on real paths in a temporary
 * directory, where the path takes the place of the word "line" in a message. The last test closes
 * the circle: what AnswersText writes must parse back to the answers it was given.
 */
#include "installer/answers_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/harness/harness.h"

namespace {

using installer::AnswersFile;
using installer::ParseAnswers;

// An empty drive means that the text names none. The two flags have no such third state: a key
// left out and its negative answer (cancel, fail) both read as false.
struct GoodCase {
  const char* text;
  std::optional<char> drive;
  bool install;
  bool wait;
};

TEST(AnswersFileTest, GoodFilesGiveTheirAnswers) {
  // Blanks, letter case and a # with what follows it must not matter: "  drive\t=  Z:  # the last
  // one" comes down to the value "Z:", whose colon is dropped too, leaving 'Z'.
  const GoodCase cases[] = {
      {"", std::nullopt, false, false},
      {"# only a comment\n\n   \n", std::nullopt, false, false},
      {"# TAVOREN V3.0: unattended installation onto drive D:\ndrive = D\n"
       "existing-directory = install\n",
       'D', true, false},
      {"drive=e", 'E', false, false},  // no blanks, no line end, lower case
      {"  drive\t=  Z:  # the last one\n", 'Z', false, false},
      {"drive = C\r\nmissing-source = wait\r\n", 'C', false, true},  // CRLF
      {"existing-directory = cancel\nmissing-source = fail\n", std::nullopt, false, false},
      {"Existing-Directory = INSTALL\n", std::nullopt, true, false},
      {"\xEF\xBB\xBF"
       "drive = F\n",
       'F', false, false},  // a byte order mark first
  };
  for (const GoodCase& c : cases) {
    AnswersFile a;
    std::string error;
    ASSERT_TRUE(ParseAnswers(c.text, a, error)) << c.text << ": " << error;
    EXPECT_EQ(a.drive, c.drive) << c.text;
    EXPECT_EQ(a.installIntoExisting, c.install) << c.text;
    EXPECT_EQ(a.waitForMissingSource, c.wait) << c.text;
    EXPECT_FALSE(a.requireChecksums) << c.text << ": the default";
  }
  // Both texts are parsed into the same object, so the second has to set the flag back to false;
  // leaving an untouched default alone would not pass.
  AnswersFile a;
  std::string error;
  ASSERT_TRUE(ParseAnswers("require-checksums = YES\n", a, error)) << error;
  EXPECT_TRUE(a.requireChecksums);
  ASSERT_TRUE(ParseAnswers("require-checksums = no\n", a, error)) << error;
  EXPECT_FALSE(a.requireChecksums);
}

struct BadCase {
  const char* text;
  const char* error;
};

TEST(AnswersFileTest, BadFilesAreRefusedWithTheLineAndWhy) {
  const BadCase cases[] = {
      {"drvie = D\n",
       "line 1: \"drvie\" is no key of an answers file (drive, existing-directory, "
       "missing-source, require-checksums)"},
      {"# fine\n\ndrive = D\ndrive = E\n", "line 4: drive is given twice (first on line 3)"},
      {"drive = D\nDRIVE = D\n", "line 2: drive is given twice (first on line 1)"},
      {"drive = A\n", "line 1: drive \"A\" is no hard-disk drive: a letter from C to Z"},
      {"drive = DE\n", "line 1: drive \"DE\" is no hard-disk drive: a letter from C to Z"},
      {"drive = 3\n", "line 1: drive \"3\" is no hard-disk drive: a letter from C to Z"},
      {"drive =\n", "line 1: drive has no value"},
      {"drive = # D\n", "line 1: drive has no value"},
      {"\nexisting-directory = yes\n",
       "line 2: existing-directory \"yes\" is neither install nor cancel"},
      {"missing-source = retry\n", "line 1: missing-source \"retry\" is neither fail nor wait"},
      {"require-checksums = true\n", "line 1: require-checksums \"true\" is neither yes nor no"},
      {"drive D\n", "line 1: \"drive D\" is not of the form key = value"},
      {"= D\n",
       "line 1: \"\" is no key of an answers file (drive, existing-directory, "
       "missing-source, require-checksums)"},
      {"drive = D = E\n", "line 1: drive \"D = E\" is no hard-disk drive: a letter from C to Z"},
  };
  for (const BadCase& c : cases) {
    AnswersFile a;
    std::string error;
    EXPECT_FALSE(ParseAnswers(c.text, a, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(AnswersFileTest, TheFileNamesItselfInItsMessages) {
  harness::TempDir dir;
  AnswersFile a;
  std::string error;
  harness::WriteFile(dir / "bad.txt", "drive = D\nexisting = install\n");
  EXPECT_FALSE(installer::ReadAnswersFile((dir / "bad.txt").string(), a, error));
  EXPECT_EQ(error, (dir / "bad.txt").string() +
                       ":2: \"existing\" is no key of an answers file (drive, "
                       "existing-directory, missing-source, require-checksums)");
  EXPECT_FALSE(installer::ReadAnswersFile((dir / "none.txt").string(), a, error));
  EXPECT_EQ(error, (dir / "none.txt").string() + ": cannot be read: No such file or directory");
  // On Linux a directory can be opened for reading, so a successful open does not prove a readable
  // file. The reason given here is a text of its own, not the system's.
  EXPECT_FALSE(installer::ReadAnswersFile(dir.path.string(), a, error));
  EXPECT_EQ(error, dir.path.string() + ": cannot be read: it is a directory");
  harness::WriteFile(dir / "good.txt", "drive = d\n");
  EXPECT_TRUE(installer::ReadAnswersFile((dir / "good.txt").string(), a, error)) << error;
  EXPECT_EQ(a.drive, 'D');
}

TEST(AnswersFileTest, ARecordReadsBackAsTheAnswersItWasMadeOf) {
  // Two drives times three states of the directory answer make six records, among them the one in
  // which nothing was answered.
  for (std::optional<char> drive : {std::optional<char>{}, std::optional<char>{'F'}})
    for (std::optional<bool> existing :
         {std::optional<bool>{}, std::optional<bool>{true}, std::optional<bool>{false}}) {
      AnswersFile a;
      std::string error;
      std::string text = installer::AnswersText(drive, existing);
      ASSERT_TRUE(ParseAnswers(text, a, error)) << text << error;
      EXPECT_EQ(a.drive, drive) << text;
      EXPECT_EQ(a.installIntoExisting, existing.value_or(false)) << text;
      // An unanswered question and "cancel" both parse to false, so only the text itself shows
      // whether the key was written.
      EXPECT_EQ(text.find("existing-directory") != std::string::npos, existing.has_value());
    }
}

}  // namespace
