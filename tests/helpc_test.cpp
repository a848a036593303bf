/*
 * Tests the help compiler from source text to screen. Source compiled in memory yields an index
 * file and a text file of fixed-size records, which the tests decode with the viewer's own
 * functions, so both sides must agree on the layout. Dumping the files gives source again, and
 * compiling that must reproduce the same bytes. Two tests write the files to a temporary directory
 * and let the viewer draw them on the harness machine, with the steps queued before the viewer
 * runs. The last one runs the built tool through the shell.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "devices/console.h"
#include "tests/harness/harness.h"
#include "textui/help_format.h"
#include "textui/help_viewer.h"
#include "tools/helpc/help_source.h"

namespace {

namespace fs = std::filesystem;
using helpc::CompileHelpSource;
using helpc::DumpHelpFiles;

// The sample mixes spellings the compiler must level out: trailing blanks after a title, CRLF line
// ends and an indented "|". One space after "|" belongs to the syntax, so "|   eingerückt" keeps
// two of its three. Topic 0 refers forward to topic 12, and topic 3 has a title only.
const char* kSample =
    "# A comment, and blank lines, are ignored.\n"
    "\n"
    "topic 0   Übersicht  \n"
    "| Erste Zeile mit Umlauten: äöü ß\n"
    "|\n"
    "|   eingerückt\n"
    "see 12 0\n"
    "\r\n"
    "topic 12 Zwölf\r\n"
    "  | Box [■] und ─ Linie\n"
    "see 0\n"
    "\n"
    "topic 3\n";

// What the dump gives for the sample: the same topics in a canonical spelling.
const char* kSampleDump =
    "topic 0 Übersicht\n"
    "| Erste Zeile mit Umlauten: äöü ß\n"
    "|\n"
    "|   eingerückt\n"
    "see 12 0\n"
    "\n"
    "topic 12 Zwölf\n"
    "| Box [■] und ─ Linie\n"
    "see 0\n"
    "\n"
    "topic 3\n";

// Decodes record n, counted from 0, which starts at byte n * 86. The copy does not check the
// length, so n must name a whole record: callers check the file's size or take n from the compiled
// records.
textui::HelpIndexRecord IndexRecord(const std::string& index, int n) {
  std::uint8_t bytes[textui::kIndexRecordSize];
  std::copy_n(index.data() + n * textui::kIndexRecordSize, textui::kIndexRecordSize, bytes);
  return textui::DecodeIndexRecord(bytes);
}

// The text file's counterpart, with records of 77 bytes. The result is turned from code page 437
// into UTF-8, so it compares directly with the literals here.
std::string LineRecord(const std::string& text, int n) {
  std::uint8_t bytes[textui::kLineRecordSize];
  std::copy_n(text.data() + n * textui::kLineRecordSize, textui::kLineRecordSize, bytes);
  return devices::ToUtf8(textui::DecodeLineRecord(bytes));
}

TEST(HelpCompilerTest, CompilesTheRecordsAsTheViewerReadsThem) {
  auto c = CompileHelpSource(kSample);
  ASSERT_TRUE(c.ok) << (c.errors.empty() ? "" : c.errors[0].text);
  // The sizes are literal numbers, so a change to the viewer's record constants cannot pass
  // unnoticed. The seven text records are 4 + 2 + 1: each topic's title followed by its lines.
  ASSERT_EQ(c.index.size(), 3u * 86);
  ASSERT_EQ(c.text.size(), 7u * 77);

  auto first = IndexRecord(c.index, 0);
  EXPECT_EQ(first.topic, 0);
  EXPECT_EQ(first.firstRecord, 0u);
  EXPECT_EQ(first.recordCount, 4);
  EXPECT_EQ(first.refCount, 2);
  // "see 12 0" becomes 1, 0, because topic 12 is the second index record. Topic numbers and record
  // numbers differ as soon as the topics are not numbered 0, 1, 2 in file order.
  EXPECT_EQ(first.refRecords[0], 1u) << "references name index records";
  EXPECT_EQ(first.refRecords[1], 0u);
  auto second = IndexRecord(c.index, 1);
  EXPECT_EQ(second.topic, 12);
  EXPECT_EQ(second.firstRecord, 4u);
  EXPECT_EQ(second.recordCount, 2);
  auto third = IndexRecord(c.index, 2);
  EXPECT_EQ(third.topic, 3);
  EXPECT_EQ(third.firstRecord, 6u);
  EXPECT_EQ(third.recordCount, 1);
  EXPECT_EQ(third.refCount, 0);

  EXPECT_EQ(LineRecord(c.text, 0), "Übersicht");
  EXPECT_EQ(LineRecord(c.text, 1), "Erste Zeile mit Umlauten: äöü ß");
  EXPECT_EQ(LineRecord(c.text, 2), "");
  EXPECT_EQ(LineRecord(c.text, 3), "  eingerückt");
  EXPECT_EQ(LineRecord(c.text, 5), "Box [■] und ─ Linie");
  // Code page 437 bytes: ü is 0x81, ■ is 0xFE.
  EXPECT_EQ(static_cast<unsigned char>(c.text[4 * 77 + 3]), 0x94) << "ö of Zwölf";
  // One byte precedes the characters of a record, hence the + 1; ■ is character 5 of "Box [■]",
  // counted from 0.
  EXPECT_EQ(static_cast<unsigned char>(c.text[5 * 77 + 1 + 5]), 0xFE);
}

TEST(HelpCompilerTest, RoundTripsThroughCompileAndDump) {
  auto c = CompileHelpSource(kSample);
  ASSERT_TRUE(c.ok);
  std::string source, error;
  ASSERT_TRUE(DumpHelpFiles(c.index, c.text, source, error)) << error;
  // The dump cannot equal the sample, whose comment and odd spacing are not in the files. What
  // must survive is the compiled form, so the bytes are compared below.
  EXPECT_EQ(source, kSampleDump);
  auto again = CompileHelpSource(source);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.index, c.index);
  EXPECT_EQ(again.text, c.text);
}

TEST(HelpCompilerTest, ErrorsNameTheLine) {
  struct Case {
    std::string source;
    int line;
    std::string message;  // part of the message
  };
  // A text record has room for 76 characters: 77 is one too many, and 76 just fits.
  std::string longLine = "| " + std::string(77, 'x') + "\n";
  std::string fullLine = "| " + std::string(76, 'x') + "\n";
  std::string tooManyRows = "topic 0 T\n";
  for (int i = 0; i < 18; ++i) tooManyRows += "| z\n";
  tooManyRows += "see 0\n";  // 18 + empty row + heading + 1 = 21 rows
  const Case cases[] = {
      {"topic 0 T\nsee 5\n", 2, "topic 5, which is not defined"},
      {"topic 0 T\n" + longLine, 2, "77 characters long"},
      {"topic 0 T\n| Preis: 5 €\n", 2, "'€' (U+20AC) is not in code page 437"},
      {"topic 0 „Titel“\n", 1, "'„' (U+201E) is not in code page 437"},
      {"topic 0 T\n| Note ♪\n", 2, "control code"},
      {"topic 0 T\n|\tTab\n", 2, "tab"},
      {"topic 0 T\n| kaputt \xC3\n", 2, "invalid UTF-8"},
      {"topic 0 T\nsee 0 0 0 0 0\nsee 0 0 0 0\nsee 0\n", 4, "more than 9 cross references"},
      {"topic 0 A\ntopic 0 B\n", 2, "already defined in line 1"},
      {"| Text\ntopic 0 T\n", 1, "before the first 'topic'"},
      {"see 0\ntopic 0 T\n", 1, "before the first 'topic'"},
      {"topic x T\n", 1, "topic number"},
      {"topic 65536 T\n", 1, "topic number"},
      {"topic 0 T\nsee 1,2\n", 2, "'1,2' is not a topic number"},
      {"topic 0 T\nsee\n", 2, "needs one or more"},
      {"topic 0 T\nText ohne Strich\n", 2, "unknown line"},
      {tooManyRows, 1, "needs 21 rows"},
      {"# nur ein Kommentar\n", 0, "no topic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto r = CompileHelpSource(c.source);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.index.empty() && r.text.empty()) << "no files on an error";
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors[0].line, c.line);
    EXPECT_NE(r.errors[0].text.find(c.message), std::string::npos) << r.errors[0].text;
  }
  // The longest line that fits, and a topic that fills all 20 rows, compile.
  std::string full = "topic 0 T\n" + fullLine + "see 0 0 0 0 0 0 0 0 0\n";
  // With the full line these make 9 text rows; the empty row, the heading and 9 references bring
  // the topic to exactly 20. Text after a "see" line still counts as the topic's text.
  for (int i = 0; i < 8; ++i) full += "| z\n";
  auto ok = CompileHelpSource(full);
  EXPECT_TRUE(ok.ok) << (ok.errors.empty() ? "" : ok.errors[0].text);
}

TEST(HelpCompilerTest, AllErrorsAreReportedInLineOrder) {
  auto r = CompileHelpSource("topic 0 T\nsee 4\n| €\nwas\n");
  ASSERT_EQ(r.errors.size(), 3u);
  EXPECT_EQ(r.errors[0].line, 2);
  EXPECT_EQ(r.errors[1].line, 3);
  EXPECT_EQ(r.errors[2].line, 4);
}

TEST(HelpCompilerTest, WarnsAboutACutTitleAndAMissingTopicZero) {
  // One source earns both warnings: the title is one character over the limit, and the only topic
  // is 1. Warnings leave ok true.
  auto r = CompileHelpSource("topic 1 " + std::string(69, 'T') + "\n");
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0].line, 1);
  EXPECT_NE(r.warnings[0].text.find("first 68"), std::string::npos);
  EXPECT_NE(r.warnings[1].text.find("no topic 0"), std::string::npos);
}

// The warning's boundary is the viewer's: " Hilfe: " and the title on the 76 cells of the top
// frame, so 68 characters of title show whole and the 69th is cut off, with the warning.
TEST(HelpCompilerTest, WarnsExactlyWhenTheViewerCutsTheTitle) {
  struct Case {
    std::size_t length;
    bool warned;
    std::size_t shown;
  };
  for (Case c : {Case{67, false, 67}, Case{68, false, 68}, Case{69, true, 68}}) {
    SCOPED_TRACE(c.length);
    // The last character differs, so a cut shows.
    std::string title = std::string(c.length - 1, 'T') + "Z";
    auto r = CompileHelpSource("topic 0 " + title + "\n| text\n");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.warnings.size(), c.warned ? 1u : 0u);
    harness::TempDir dir;
    harness::WriteFile(dir / "HELP.HIX", r.index);
    harness::WriteFile(dir / "HELP.HLP", r.text);
    harness::WriteFile(dir / "INSTALL", "");
    harness::StartUI();
    harness::MapDrives("A=" + dir.path.string() + ";C=" + dir.path.string(), "",
                       (dir / "INSTALL").string(), dir.path.string());
    std::string shown = " Hilfe: " + title.substr(0, c.shown);
    // Queued now and run while the viewer waits for input; the Esc queued after it (27) ends the
    // viewer. With 69 characters the closing Z is cut off, so the whole title must not be found in
    // the row.
    harness::Do([shown, title, c] {
      std::string row = harness::Row(2);
      EXPECT_NE(row.find(shown), std::string::npos) << harness::Screen();
      EXPECT_EQ(row.find(title) != std::string::npos, c.shown == c.length) << row;
    });
    harness::Key(27);
    harness::Run([] { textui::HelpViewer(); });
  }
}

TEST(HelpCompilerTest, DumpReportsDamagedFiles) {
  auto c = CompileHelpSource(kSample);
  ASSERT_TRUE(c.ok);
  struct Case {
    const char* name;
    std::string index, text;
    const char* message;
  };
  // Each damaged copy changes one byte. The old value was 1, so writing the low byte is enough to
  // make it 9, while the index holds only records 0 to 2. In the second copy, offset 2 follows the
  // two-byte topic number, and 100 lies past the last text record, 6.
  std::string badRef = c.index;
  badRef[34] = 9;  // topic 0's first reference names index record 9
  std::string badTitle = c.index;
  badTitle[86 + 2] = 100;  // topic 12's title at text record 100
  const Case cases[] = {
      {"partial index record", c.index + "xyz", c.text, "not a multiple of 86"},
      {"partial text record", c.index, c.text.substr(0, c.text.size() - 1), "not a multiple of 77"},
      {"reference past the index", badRef, c.text, "names index record 9"},
      {"title past the text", badTitle, c.text, "title record 100"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string source, error;
    // A failed dump still fills in source, so the damage can be seen in its place.
    EXPECT_FALSE(DumpHelpFiles(k.index, k.text, source, error));
    EXPECT_NE(error.find(k.message), std::string::npos) << error;
    EXPECT_NE(source.find("# error: "), std::string::npos) << "the dump marks it";
  }
}

// Goes up from this source file, so the result is relative if the compiler was given a relative
// path; the working directory must then be the source root.
fs::path SourceRoot() {
  return fs::path(__FILE__).parent_path().parent_path();
}

TEST(HelpCompilerTest, DemoHelpCompilesCleanlyAndRoundTrips) {
  std::string source = harness::ReadFile(SourceRoot() / "tools/helpc/demo_help.txt");
  ASSERT_FALSE(source.empty());
  auto c = CompileHelpSource(source);
  // The streamed message is evaluated only when the assertion fails, so errors[0] is not touched
  // when the list is empty. The same holds for warnings[0] below.
  ASSERT_TRUE(c.ok) << c.errors[0].line << ": " << c.errors[0].text;
  EXPECT_TRUE(c.warnings.empty()) << c.warnings[0].line << ": " << c.warnings[0].text;
  auto zero = IndexRecord(c.index, 0);
  EXPECT_EQ(zero.topic, 0);
  EXPECT_GE(zero.refCount, 3);
  std::string dumped, error;
  ASSERT_TRUE(DumpHelpFiles(c.index, c.text, dumped, error)) << error;
  auto again = CompileHelpSource(dumped);
  // A failed compile gives empty files, so these comparisons also catch a dump that does not
  // compile.
  EXPECT_EQ(again.index, c.index);
  EXPECT_EQ(again.text, c.text);
}

// Every topic of the demo help, reached from topic 0, shows without a report and with every
// reference on its row.
TEST(HelpCompilerTest, DemoHelpShowsInTheViewer) {
  auto c = CompileHelpSource(harness::ReadFile(SourceRoot() / "tools/helpc/demo_help.txt"));
  ASSERT_TRUE(c.ok);
  harness::TempDir dir;
  harness::WriteFile(dir / "HELP.HIX", c.index);
  harness::WriteFile(dir / "HELP.HLP", c.text);
  harness::WriteFile(dir / "INSTALL", "");
  int refs = IndexRecord(c.index, 0).refCount;
  for (int k = 1; k <= refs; ++k) {
    SCOPED_TRACE(k);
    // A fresh machine for each reference, so that each pass starts from topic 0 again.
    harness::StartUI();
    harness::MapDrives("A=" + dir.path.string() + ";C=" + dir.path.string(), "",
                       (dir / "INSTALL").string(), dir.path.string());
    // Follows the reference as the viewer would: entry k - 1 of index record 0 names another index
    // record, whose firstRecord is the text record of the title.
    auto target = IndexRecord(c.index, static_cast<int>(IndexRecord(c.index, 0).refRecords[k - 1]));
    std::string title = LineRecord(c.text, static_cast<int>(target.firstRecord));
    harness::Do([] { EXPECT_NE(harness::Row(2).find("Hilfe: Installation"), std::string::npos); });
    // The compiler allows at most nine references, so '0' + k stays a digit key.
    harness::Key(static_cast<std::uint8_t>('0' + k));
    harness::Do([title, target] {
      EXPECT_NE(harness::Row(2).find("Hilfe: " + title), std::string::npos) << harness::Screen();
      if (target.refCount > 0) {
        int heading = 0;
        for (int r = 4; r <= 23 && !heading; ++r)
          if (harness::Text(3, r, 12) == "Querverweis:" ||
              harness::Text(3, r, 13) == "Querverweise:")
            heading = r;
        ASSERT_NE(heading, 0) << harness::Screen();
        // The references stand on the rows right after the heading, the last on heading +
        // refCount. Row 24 is the bottom frame: with the heading on row 20, three references end
        // on row 23.
        EXPECT_LE(heading + target.refCount, 23) << "every reference has its row";
      }
    });
    harness::Key(27);
    harness::Run([] { textui::HelpViewer(); });
  }
}

// The tool itself, when the build has made it beside the tests.
TEST(HelpCompilerTest, CommandLine) {
  // From <build>/tests/<binary>, two steps up give the build directory.
  fs::path helpc =
      fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/helpc/helpc";
  if (!fs::exists(helpc)) GTEST_SKIP() << "no " << helpc;
  harness::TempDir dir;
  harness::WriteFile(dir / "good.txt", kSample);
  harness::WriteFile(dir / "bad.txt", "topic 0 T\n\nsee 4\n");
  // Each call overwrites out and err, so they must be read before the next one. The result -1, for
  // a command that did not exit normally, matches none of the expected codes.
  auto run = [&](const std::string& args) {
    std::string command = helpc.string() + " " + args + " >" + (dir / "out").string() + " 2>" +
                          (dir / "err").string();
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The name after -o has no extension: the tool adds .HIX and .HLP, and --dump takes the same
  // base name.
  EXPECT_EQ(run("-o " + (dir / "HELP").string() + " " + (dir / "good.txt").string()), 0);
  auto c = CompileHelpSource(kSample);
  EXPECT_EQ(harness::ReadFile(dir / "HELP.HIX"), c.index);
  EXPECT_EQ(harness::ReadFile(dir / "HELP.HLP"), c.text);
  EXPECT_EQ(run("--dump " + (dir / "HELP").string()), 0);
  EXPECT_EQ(harness::ReadFile(dir / "out"), kSampleDump);

  EXPECT_EQ(run("-o " + (dir / "BAD").string() + " " + (dir / "bad.txt").string()), 1);
  EXPECT_EQ(
      harness::ReadFile(dir / "err"),
      (dir / "bad.txt").string() + ":3: error: cross reference to topic 4, which is not defined\n");
  EXPECT_FALSE(fs::exists(dir / "BAD.HIX"));
  // A source that cannot be read exits with 1, like one with errors; a call without arguments
  // gives 2.
  EXPECT_EQ(run((dir / "missing.txt").string()), 1);
  EXPECT_EQ(run(""), 2);
}

}  // namespace
