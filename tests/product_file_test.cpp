// A vendor's product description: what it sets, every mistake refused with its line, and a
// whole installation of a second product on the headless console with its own name, directory,
// threshold, files and start command.
#include "installer/product_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/event_log.h"
#include "installer/main_sequence.h"
#include "tests/installer_scenario.h"

namespace {

namespace fs = std::filesystem;
using harness::Row;
using installer::Product;

const std::string kBeispiel =
    "# BEISPIEL V1.0 on the same installer\n"
    "product = BEISPIEL V1.0\n"
    "directory = bsp\n"
    "free-bytes = 10000000\n"
    "file = BSP.001 PROGRAMM.TAR \"BEISPIEL Diskette 1\" 0.6\n"
    "file = bsp.002 DATEN.TAR \"BEISPIEL Diskette 2\" 1.0   # the last archive\n"
    "file = LIESMICH.TXT LIESMICH.TXT \"BEISPIEL Diskette 2\" -\n"
    "archive = PROGRAMM.TAR daten.tar\n"
    "start = bsp\n"
    "copyright = Copyright (C) 2027 Beispiel Software GmbH\n";

// kBeispiel with line n (counted from 1) replaced; an empty replacement drops it.
std::string WithLine(int n, const std::string& replacement) {
  std::string text, line;
  int number = 0;
  // A line is handled only when its newline arrives, so text after the last newline would be lost;
  // kBeispiel therefore has to end with one.
  for (char c : kBeispiel) {
    if (c != '\n') {
      line += c;
      continue;
    }
    ++number;
    if (number == n) line = replacement;
    if (!line.empty()) text += line + "\n";
    line.clear();
  }
  return text;
}

// Product is a global that these tests overwrite, directly or through StartProduct. TearDown also
// runs after a failed ASSERT, so a description never leaks into the next test.
struct ProductTest : ::testing::Test {
  void TearDown() override { installer::ResetProduct(); }
};

TEST_F(ProductTest, TheBuiltInProductIsTheOneTheInstallerWasWrittenFor) {
  EXPECT_EQ(devices::ToUtf8(Product.name), "TAVOREN V3.0");
  EXPECT_EQ(devices::ToUtf8(Product.directory), "T3");
  EXPECT_EQ(Product.requiredFreeBytes, 6000000);
  ASSERT_EQ(Product.archives.size(), 4u);
  EXPECT_EQ(devices::ToUtf8(Product.archives[3]), "FILE4.EXE");
  EXPECT_EQ(devices::ToUtf8(Product.startCommand), "T3");
  EXPECT_EQ(devices::ToUtf8(installer::ChecksumListName()), "TAVOREN3.SUM");
  EXPECT_EQ(installer::InstallFiles.size(), 5u);
  // A negative fraction marks a file that leaves the overall bar where it is; a description writes
  // it as "-".
  EXPECT_LT(installer::InstallFiles[4].overallAfter, 0);
}

TEST_F(ProductTest, ADescriptionSetsEveryValueWithItsNamesInUpperCase) {
  installer::ProductDescription p;
  int line = -1;
  std::string why;
  // A byte order mark and DOS line ends are an editor's, not the description's.
  std::string dos;
  for (char c : kBeispiel) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_TRUE(installer::ParseProduct("\xEF\xBB\xBF" + dos, p, line, why)) << line << why;
  EXPECT_EQ(devices::ToUtf8(p.name), "BEISPIEL V1.0");
  EXPECT_EQ(devices::ToUtf8(p.directory), "BSP");
  EXPECT_EQ(p.requiredFreeBytes, 10000000);
  ASSERT_EQ(p.files.size(), 3u);
  EXPECT_EQ(devices::ToUtf8(p.files[1].sourceName), "BSP.002");
  EXPECT_EQ(devices::ToUtf8(p.files[1].destName), "DATEN.TAR");
  EXPECT_EQ(devices::ToUtf8(p.files[1].diskName), "BEISPIEL Diskette 2");
  EXPECT_DOUBLE_EQ(p.files[0].overallAfter, 0.6);
  EXPECT_DOUBLE_EQ(p.files[1].overallAfter, 1.0);
  EXPECT_LT(p.files[2].overallAfter, 0);
  ASSERT_EQ(p.archives.size(), 2u);
  EXPECT_EQ(devices::ToUtf8(p.archives[1]), "DATEN.TAR");
  // The start command keeps the case it was written in, unlike the directory BSP, because it is
  // shown to the user as typed.
  EXPECT_EQ(devices::ToUtf8(p.startCommand), "bsp");
  EXPECT_EQ(devices::ToUtf8(p.copyright), "Copyright (C) 2027 Beispiel Software GmbH");
  // ChecksumListName takes no argument and answers for the global Product, so the parsed
  // description has to be put there first.
  Product = p;
  EXPECT_EQ(devices::ToUtf8(installer::ChecksumListName()), "BSP.SUM");
}

TEST_F(ProductTest, EveryMistakeIsRefusedWithItsLineAndReason) {
  struct Case {
    // Number of the kBeispiel line that 'line' takes the place of; an empty 'line' removes it.
    int replaced;
    std::string line;
    int refusedOn;  // 0: the description as a whole
    // Only a part of the reason, looked up with find, so the wording around it may change.
    std::string why;
  };
  // One character more than the 31 the completion window's line has room for.
  const std::string longName(32, 'N');
  const std::vector<Case> cases = {
      {9, "version = 1", 9, "\"version\" is no key of a product description (product,"},
      {9, "start", 9, "\"start\" is not of the form key = value"},
      {3, "product = BEISPIEL V2.0", 3, "product is given twice (first on line 2)"},
      {2, "product = " + longName, 2,
       "is 32 characters long; the completion window's line \"Das Programm … ist nun auf "
       "Ihrer\" has room for 31"},
      {2, "product = BEISPIEL 10 €", 2, "holds \"€\" (U+20AC), which code page 437 lacks"},
      {2, "product = BEISPIEL\tV1", 2, "holds a control character"},
      {2, "product = BEISPIEL \xC3", 2, "is not UTF-8 text"},
      {3, "directory = BSP\\PROG", 3, "is not one DOS name of up to 8 characters: a path"},
      {3, "directory = BEISPIEL1", 3, "is not one DOS name of up to 8 characters"},
      {3, "directory = B.SP", 3, "is not one DOS name of up to 8 characters"},
      {3, "directory = B SP", 3, "letters, digits and"},
      {3, "directory = con", 3, "con is a DOS device"},
      {3, "directory =", 3, "directory has no value"},
      {4, "free-bytes = 10,000,000", 4, "is no number of bytes: digits only"},
      {4, "free-bytes = 3000000000", 4, "is no number of bytes"},
      {5, "file = BSP.001 PROGRAMM.TAR BEISPIEL 0.6", 5,
       "is not of the form SOURCE DESTINATION \"DISKETTE\" FRACTION"},
      {5, "file = BSP.001 PROGRAMM.TAR \"BEISPIEL 0.6", 5, "has no closing \""},
      {5, "file = BSP.001 PROGRAMM.TAR \"BEISPIEL Diskette 1\" 0.6 x", 5, "is not of the form"},
      {5, "file = A:\\BSP.001 PROGRAMM.TAR \"BEISPIEL Diskette 1\" 0.6", 5, "a path is not"},
      {5, "file = BSP.0001 PROGRAMM.TAR \"BEISPIEL Diskette 1\" 0.6", 5,
       "is not a plain DOS file name"},
      {5, "file = BSP.001 PROGRAMM.TAR \"BEISPIEL Diskette Nummer 1 von 2\" 0.6", 5,
       "is 32 characters long; the diskette prompt's line"},
      {5, "file = BSP.001 PROGRAMM.TAR \"\" 0.6", 5, "the diskette's name is empty"},
      {5, "file = BSP.001 PROGRAMM.TAR \"BEISPIEL Diskette 1\" 1.5", 5,
       "is no number above 0 and at most 1"},
      {5, "file = BSP.001 PROGRAMM.TAR \"BEISPIEL Diskette 1\" nan", 5, "is no number"},
      {6, "file = BSP.002 DATEN.TAR \"BEISPIEL Diskette 2\" 0.5", 6,
       "the fraction 0.5 is below the one on line 5: the overall bar never goes back"},
      {6, "file = BSP.002 DATEN.TAR \"BEISPIEL Diskette 2\" 0.9", 6,
       "the last fraction that moves the overall bar must be 1.0"},
      {6, "file = BSP.002 programm.tar \"BEISPIEL Diskette 2\" 1", 6,
       "the destination PROGRAMM.TAR is given twice"},
      {8, "archive = PROGRAMM.TAR BSP.002", 8, "the archive BSP.002 is no destination"},
      {8, "archive = PROGRAMM.TAR PROGRAMM.TAR", 8, "the archive PROGRAMM.TAR is given twice"},
      {9, "start = ../bsp", 9, "is not a plain file name"},
      {9, "start = -rf", 9, "is not a plain file name"},
      {9, "start = " + std::string(20, 'b'), 9, "is 20 characters long; the completion window"},
      {9, "", 0, "no start = line"},
      {3, "", 0, "no directory = line"},
      {10, "copyright = " + std::string(64, 'C'), 10, "has room for 63"},
  };
  for (const Case& c : cases) {
    installer::ProductDescription p;
    // Starts at -1, which no case expects, so a refusal that leaves the line unset cannot pass for
    // the 0 of a whole description.
    int line = -1;
    std::string why;
    EXPECT_FALSE(installer::ParseProduct(WithLine(c.replaced, c.line), p, line, why)) << c.line;
    EXPECT_EQ(line, c.refusedOn) << c.line << ": " << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.line << ": " << why;
  }
  // Without a row that moves the bar, it never fills; with rows that leave it alone it does.
  installer::ProductDescription p;
  int line = -1;
  std::string why;
  std::string text = WithLine(5, "file = BSP.001 PROGRAMM.TAR \"D1\" -");
  text.replace(text.find("1.0   #"), 3, "-");
  EXPECT_FALSE(installer::ParseProduct(text, p, line, why));
  EXPECT_EQ(line, 7);
  EXPECT_NE(why.find("no file row moves the overall bar"), std::string::npos) << why;
  EXPECT_TRUE(
      installer::ParseProduct(WithLine(5, "file = BSP.001 PROGRAMM.TAR \"D1\" -"), p, line, why))
      << why;
}

// The BEISPIEL medium on A: (its archives' stand-ins, the text file, its checksum list) with
// PRODUKT.TXT beside the program.
struct BeispielMedium {
  scenario::Medium medium;
  // Runs parallel to dests: the file at index i is installed under the name at the same index, in
  // the order of the description's file rows.
  const std::vector<std::string> sources = {"BSP.001", "BSP.002", "LIESMICH.TXT"};
  const std::vector<std::string> dests = {"PROGRAMM.TAR", "DATEN.TAR", "LIESMICH.TXT"};

  BeispielMedium(const std::string& free, const std::string& description = kBeispiel) {
    harness::Boot();
    medium.Map("C", free);
    harness::WriteFile(medium.a / "produkt.txt", description);
    std::string list;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      // The lengths are 3000, 5048 and 7096 bytes and the first argument differs too, so files
      // mixed up with each other would show in the comparison.
      std::string bytes = scenario::Content(static_cast<unsigned>(i + 7), 3000 + 2048 * i);
      harness::WriteFile(medium.a / sources[i], bytes);
      list += scenario::ChecksumLine(bytes, sources[i]);
    }
    // Written once all sources exist, from the very bytes put on the medium; a test that wants a
    // checksum error changes a file after this constructor.
    harness::WriteFile(medium.a / "BSP.SUM", list);
  }
};

// Every screen the console offers to show, as text.
struct ScreenTexts : harness::Relay {
  std::vector<std::string> screens;
  void Drawn() override {
    std::string s = harness::Screen();
    // Successive draws with the same text are kept once, so the count of screens means changes and
    // not redraws.
    if (screens.empty() || screens.back() != s) screens.push_back(s);
  }
};

TEST_F(ProductTest, ASecondProductInstallsUnderItsOwnNameWithoutAWordOfTheBuiltInOne) {
  // One byte above the description's free-bytes of 10000000; exactly that amount is refused in the
  // threshold test below.
  BeispielMedium m("C=10000001");
  ScreenTexts seen;
  harness::Do([] {
    // The row is compared from its first frame bar on: 12 blanks, a title of 39 characters and 12
    // blanks fill the 63 columns between the bars. The + 3 steps over the last ║, which takes
    // three bytes in UTF-8; what follows it is taken from the row itself.
    EXPECT_EQ(Row(4).substr(Row(4).find("║")),
              "║" + harness::Pad("", 12) + "Installationsprogramm für BEISPIEL V1.0" +
                  harness::Pad("", 12) + "║" + Row(4).substr(Row(4).rfind("║") + 3));
    EXPECT_NE(Row(6).find("Copyright (C) 2027 Beispiel Software GmbH"), std::string::npos);
    EXPECT_NE(Row(14).find("Programm BEISPIEL V1.0 wird installiert"), std::string::npos);
    // The blank after BSP makes sure that the directory name ends there.
    EXPECT_NE(Row(17).find("nach: C:\\BSP "), std::string::npos);
  });
  harness::Key('i');
  harness::Do([] {
    scenario::ExpectRow(
        14, scenario::DialogImage().Put(9, "Das Programm BEISPIEL V1.0 ist nun auf Ihrer"));
    scenario::ExpectRow(
        15, scenario::DialogImage().Put(9, "Festplatte im Verzeichnis C:\\BSP installiert."));
    scenario::ExpectRow(
        21, scenario::WithOkay(scenario::DialogImage().Put(9, "CD \\BSP").Put(29, "<ENTER>"), 21));
    scenario::ExpectRow(
        22, scenario::WithOkay(scenario::DialogImage().Put(9, "bsp").Put(29, "<ENTER>"), 22));
  });
  harness::Key(harness::kEnter);
  auto r = harness::Run([] {
    // StartProduct has to come first: it takes the description from the medium into Product, which
    // InstallerMain then works from.
    installer::StartProduct();
    installer::InstallerMain();
  });
  // A completed installation ends with 1; the runs below that stop early end with 0.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Row(3), harness::Pad("Zum Start 'bsp' eingeben und die Eingabetaste drücken."));
  for (std::size_t i = 0; i < m.sources.size(); ++i)
    EXPECT_EQ(harness::ReadFile(m.medium.Drive('C') / "BSP" / m.dests[i]),
              harness::ReadFile(m.medium.a / m.sources[i]))
        << m.dests[i];
  // T3 is the built-in product's directory; finding it would mean that part of the run still used
  // the built-in values.
  EXPECT_FALSE(fs::exists(m.medium.Drive('C') / "T3"));
  // Guards the loop below, which would pass without checking anything if no screens had been
  // recorded.
  ASSERT_GT(seen.screens.size(), 5u);
  for (const std::string& s : seen.screens) EXPECT_EQ(s.find("TAVOREN"), std::string::npos) << s;
}

TEST_F(ProductTest, TheThresholdAndTheChecksumListAreTheDescriptions) {
  {
    BeispielMedium m("C=10000000");
    // 10000000 / 1024 is 9765.6, shown without its fraction. The built-in threshold of 6000000
    // would have let this disk through, so the message proves that the description's value is in
    // force.
    harness::Expect("9765 Kilobyte freien Speicherplatz auf der Festplatte.");
    harness::Key(harness::kEnter);
    auto r = harness::Run([] {
      installer::StartProduct();
      installer::InstallerMain();
    });
    EXPECT_EQ(r.status, 0);
  }
  {
    // An archive changed after its line in BSP.SUM was written: a read error of it.
    BeispielMedium m("C=20000000");
    // Has to follow the constructor, which computes BSP.SUM from the original bytes.
    harness::WriteFile(m.medium.a / "BSP.002", "changed");
    harness::Key('i');
    auto r = harness::Run([] {
      installer::StartProduct();
      installer::InstallerMain();
    });
    EXPECT_EQ(r.status, 0);
    // The message names the second archive, so BSP.001, which still matches its checksum, was not
    // the one refused.
    EXPECT_EQ(Row(3), harness::Pad("Fehler beim Lesen der Datei A:\\BSP.002"));
  }
}

TEST_F(ProductTest, ARefusedDescriptionEndsTheRunBeforeTheFirstScreen) {
  harness::TempDir logs;
  BeispielMedium m("C=20000000", WithLine(3, "directory = \\BSP"));
  std::string error;
  ASSERT_TRUE(devices::OpenEventLog((logs / "run.log").string(), error)) << error;
  auto r = harness::Run([] {
    installer::StartProduct();
    installer::InstallerMain();
  });
  devices::ResetEventLog();
  EXPECT_EQ(r.status, 0);
  // Blank on all 25 rows: the refusal goes to the event log and nothing is drawn.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), harness::Pad("")) << row;
  std::string log = harness::ReadFile(logs / "run.log");
  // The log entry gives the description's path, the line number and the reason, here :3: for the
  // directory line.
  EXPECT_NE(
      log.find("start refused: " + (m.medium.a / "produkt.txt").string() + ":3: directory \""),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("result status=0"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(m.medium.Drive('C') / "BSP"));
}

}  // namespace
