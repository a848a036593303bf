// The copy checked against the medium's checksum list: each source hashed as it is copied, a
// differing file a read error of that source, a damaged list a read error of the list.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/hashing.h"
#include "installer/checksum_list.h"
#include "installer/main_sequence.h"
#include "installer/steps.h"
#include "tests/installer_scenario.h"

namespace {

namespace fs = std::filesystem;
using harness::Row;

void ExpectReport(const harness::RunResult& r, const std::string& message) {
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Row(1), harness::Pad("Folgender Fehler ist aufgetreten:"));
  EXPECT_EQ(Row(3), harness::Pad(message));
  EXPECT_EQ(Row(6), harness::Pad("installiert."));
}

// The whole installation from A: to C:, the medium with a list of all its files.
class CheckedCopyTest : public ::testing::Test {
 protected:
  scenario::Medium medium;
  fs::path t3;
  std::string list;
  void SetUp() override {
    harness::Boot();
    medium.Map("C", "C=70000000");
    // The first large enough for several runs of the kernel's copy, hashed beside them.
    medium.WriteSources({5 << 20, 70000, 4096, 0, 1753});
    t3 = medium.Drive('C') / "T3";
    list = scenario::ChecksumLine("program", "INSTALL.EXE");
    for (const char* name : scenario::kSources)
      list += scenario::ChecksumLine(harness::ReadFile(medium.a / name), name);
    WriteList(list);
  }
  void TearDown() override { installer::ChecksumList.clear(); }
  void WriteList(const std::string& text) { harness::WriteFile(medium.a / "TAVOREN3.SUM", text); }
  harness::RunResult Install() {
    harness::Key('i');
    harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
    harness::Key(harness::kEnter);
    return harness::Run([] { installer::InstallerMain(); });
  }
  harness::RunResult InstallUntilReport() {
    harness::Key('i');
    return harness::Run([] { installer::InstallerMain(); });
  }
};

TEST_F(CheckedCopyTest, FilesThatMatchTheirLinesInstall) {
  auto r = Install();
  EXPECT_EQ(r.status, 1);
  medium.ExpectCopied(t3);
}

// Changed after the list was made: the copy finds it at the read that finds the end, a read
// error of that source; the files before it are copied, the completion never comes.
TEST_F(CheckedCopyTest, ASourceThatDiffersFromItsLineIsAReadErrorOfIt) {
  struct Case {
    const char* what;
    const char* source;
    void (*change)(const fs::path&);
  } cases[] = {
      {"cut short", "TAVOREN3.002", [](const fs::path& f) { fs::resize_file(f, 1000); }},
      {"a byte changed in a run the kernel copies", "TAVOREN3.001",
       [](const fs::path& f) {
         std::string s = harness::ReadFile(f);
         s[3 << 20] ^= 1;
         harness::WriteFile(f, s);
       }},
      {"a byte changed in the last block", "TAVOREN3.003",
       [](const fs::path& f) {
         std::string s = harness::ReadFile(f);
         s.back() ^= 0x80;
         harness::WriteFile(f, s);
       }},
      {"grown by a byte", "BESTELL.DOC",
       [](const fs::path& f) { harness::WriteFile(f, harness::ReadFile(f) + "x"); }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.change(medium.a / c.source);
    auto r = InstallUntilReport();
    ExpectReport(r, std::string("Fehler beim Lesen der Datei A:\\") + c.source);
    EXPECT_FALSE(fs::exists(t3 / "FILE4.EXE") && std::string(c.source) != "BESTELL.DOC")
        << c.what << ": the copy went on";
    TearDown();
    fs::remove_all(t3);
  }
}

// A list that is damaged, cannot be read, or has no line for a file the installer copies is
// reported at start: nothing is drawn before it, nothing is written on a disk.
TEST_F(CheckedCopyTest, ADamagedOrUnreadableListIsAReadErrorOfTheListAtStart) {
  const std::string line = list.substr(0, list.find('\n') + 1);
  std::string withoutFourth, tooLong = list;
  for (std::size_t at = 0, end; at < list.size(); at = end + 1) {
    end = list.find('\n', at);
    std::string l = list.substr(at, end - at + 1);
    if (l.find("TAVOREN3.004") == std::string::npos) withoutFourth += l;
  }
  for (int i = 0; tooLong.size() <= (1 << 20); ++i)
    tooLong += scenario::ChecksumLine("", "OTHER" + std::to_string(i) + ".TXT");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"CR LF", line.substr(0, line.size() - 1) + "\r\n"},
      {"a name given twice", list + line},
      {"a name given twice, in another case", list + scenario::ChecksumLine("", "Tavoren3.001")},
      {"an XXH64 line", line.substr(16)},
      {"empty", ""},
      {"not a list at all", "Bestellformular\n"},
      {"no line for TAVOREN3.004", withoutFourth},
      {"sound lines, but more than 1 MiB of them", tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    WriteList(c.text);
    ExpectReport(harness::Run([] { installer::InstallerMain(); }),
                 "Fehler beim Lesen der Datei A:\\TAVOREN3.SUM");
    EXPECT_FALSE(fs::exists(t3)) << "made before the list was judged";
    TearDown();
  }
  SetUp();
  fs::remove(medium.a / "TAVOREN3.SUM");
  fs::create_directory(medium.a / "TAVOREN3.SUM");
  ExpectReport(harness::Run([] { installer::InstallerMain(); }),
               "Fehler beim Lesen der Datei A:\\TAVOREN3.SUM");
  EXPECT_FALSE(fs::exists(t3));
}

// The lines name the files as the installer finds them: case does not matter (a medium copied
// with lower-case names), a leading ./ is dropped (xxh128sum ./*), and xxh128sum --tag's lines
// are read. A changed archive is found in each; unchanged, each installs.
TEST_F(CheckedCopyTest, NamesAreMatchedAsTheInstallerFindsTheFiles) {
  struct Case {
    const char* what;
    bool lowerCaseMedium;
    std::string (*line)(const std::string& bytes, const std::string& name);
  } cases[] = {
      {"lower-case names on the medium and in the list", true, scenario::ChecksumLine},
      {"lower-case names on the medium, upper case in the list", true,
       [](const std::string& bytes, const std::string& name) {
         std::string upper = name;
         for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
         return scenario::ChecksumLine(bytes, upper);
       }},
      {"./ before each name", false,
       [](const std::string& bytes, const std::string& name) {
         return scenario::ChecksumLine(bytes, "./" + name);
       }},
      {"the BSD form", false,
       [](const std::string& bytes, const std::string& name) {
         std::string l = scenario::ChecksumLine(bytes, name);
         return "XXH128 (" + name + ") = " + l.substr(0, 32) + "\n";
       }},
  };
  for (const Case& c : cases) {
    for (bool changed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (changed ? ", TAVOREN3.003 changed" : ""));
      SetUp();
      std::string text;
      for (const char* source : scenario::kSources) {
        std::string name = source;
        if (c.lowerCaseMedium) {
          for (char& ch : name) ch = static_cast<char>(std::tolower(ch));
          fs::rename(medium.a / source, medium.a / name);
        }
        text += c.line(harness::ReadFile(medium.a / name), name);
      }
      WriteList(text);
      fs::path third = medium.a / (c.lowerCaseMedium ? "tavoren3.003" : "TAVOREN3.003");
      if (changed) {
        std::string bytes = harness::ReadFile(third);
        bytes[100] ^= 1;
        harness::WriteFile(third, bytes);
        ExpectReport(InstallUntilReport(), "Fehler beim Lesen der Datei A:\\TAVOREN3.003");
      } else {
        EXPECT_EQ(Install().status, 1);
      }
      TearDown();
      fs::remove_all(t3);
    }
  }
}

// Lines for files the installer does not use are no concern of its own; without a list nothing
// is checked at all.
TEST_F(CheckedCopyTest, LinesForOtherFilesAreIgnoredAndAMediumWithoutAListInstallsUnchecked) {
  WriteList(list + scenario::ChecksumLine("x", "OTHER.TXT") +
            scenario::ChecksumLine("y", "sub/TAVOREN3.001"));
  EXPECT_EQ(Install().status, 1);
  medium.ExpectCopied(t3);

  fs::remove_all(t3);
  SetUp();
  std::string changed = harness::ReadFile(medium.a / "TAVOREN3.004");
  changed[0] ^= 1;
  harness::WriteFile(medium.a / "TAVOREN3.004", changed);
  fs::remove(medium.a / "TAVOREN3.SUM");
  EXPECT_EQ(Install().status, 1);
  fs::remove_all(t3);
  SetUp();
  fs::remove(medium.a / "TAVOREN3.SUM");
  fs::create_symlink(medium.a / "NOWHERE", medium.a / "TAVOREN3.SUM");
  EXPECT_EQ(Install().status, 1) << "a dangling link is no list";
}

// The help files' lines are checked before the first screen: one that differs refuses the run.
TEST_F(CheckedCopyTest, AHelpFileThatDiffersFromItsLineRefusesTheRun) {
  harness::WriteFile(medium.a / "HELP.HIX", "index");
  harness::WriteFile(medium.a / "help.hlp", "topics");
  WriteList(list + scenario::ChecksumLine("index", "HELP.HIX") +
            scenario::ChecksumLine("topics", "help.hlp"));
  EXPECT_EQ(Install().status, 1);
  fs::remove_all(t3);

  SetUp();
  harness::WriteFile(medium.a / "HELP.HIX", "index");
  harness::WriteFile(medium.a / "help.hlp", "topics, changed");
  WriteList(list + scenario::ChecksumLine("index", "HELP.HIX") +
            scenario::ChecksumLine("topics", "help.hlp"));
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Row(1), harness::Pad("")) << "nothing drawn";
  EXPECT_FALSE(fs::exists(t3));
}

// The medium copied into C:\T3 and installed from there: a source that is its own
// destination is left as it is, but its bytes are checked all the same.
TEST(CheckedCopyIntoTheMediumTest, ASourceThatIsItsOwnDestinationIsChecked) {
  harness::Boot();
  harness::TempDir root;
  fs::path t3 = root / "T3";
  fs::create_directory(t3);
  harness::WriteFile(t3 / "INSTALL.EXE", "program");
  std::string list;
  for (unsigned i = 0; i < 5; ++i) {
    std::string content = scenario::Content(i + 1, 3000 + 1000 * i);
    harness::WriteFile(t3 / scenario::kSources[i], content);
    list += scenario::ChecksumLine(content, scenario::kSources[i]);
  }
  harness::WriteFile(t3 / "TAVOREN3.SUM", list);
  harness::WriteFile(t3 / "BESTELL.DOC", scenario::Content(9, 7000));  // not what the list says
  harness::MapDrives("C=" + root.path.string(), "C=7000000", (t3 / "INSTALL.EXE").string(),
                     t3.string());
  harness::Key('i');
  harness::Expect("ACHTUNG! Ein Verzeichnis \\T3 existiert bereits auf");
  harness::Key('i');
  auto r = harness::Run([] { installer::InstallerMain(); });
  ExpectReport(r, "Fehler beim Lesen der Datei A:\\BESTELL.DOC");
  installer::ChecksumList.clear();
}

}  // namespace
