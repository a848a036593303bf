#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "devices/drives.h"
#include "installer/main_sequence.h"
#include "tests/harness/faults.h"
#include "tests/installer_scenario.h"

namespace {

using scenario::ExpectRow;
using scenario::RowImage;
namespace fs = std::filesystem;

// The warning over an existing \T3, with the bar already moved to " Abbrechen ".
void ExpectWarning() {
  const char* texts[] = {"ACHTUNG! Ein Verzeichnis \\T3 existiert bereits auf",
                         "Festplatte C:",
                         "",
                         "Durch die Installation können Dateien in",
                         "diesem Verzeichnis gelöscht oder über-",
                         "schrieben werden. Trotzdem installieren?",
                         "",
                         "",
                         ""};
  ExpectRow(13, scenario::DialogImage());
  for (int row = 14; row <= 22; ++row)
    ExpectRow(row,
              scenario::WithConfirmMenu(scenario::DialogImage().Put(9, texts[row - 14]), row, 2));
  scenario::ExpectStatus("Wählen Sie \"Installieren\" oder \"Abbrechen\".");
}

class TargetDirectoryTest : public ::testing::Test {
 protected:
  scenario::Medium medium;
  fs::path t3;
  void SetUp() override {
    harness::Boot();
    medium.Map("C", "C=7000000");
    medium.WriteSources({5000, 6000, 7000, 8000, 900});
    t3 = medium.Drive('C') / "T3";
  }
};

// Enter at once cancels, because the pushed Down arrow has moved the bar to " Abbrechen ".
TEST_F(TargetDirectoryTest, ExistingDirectoryEnterCancels) {
  fs::create_directory(t3);
  harness::WriteFile(t3 / "OLD.TXT", "old");
  harness::Key('i');
  harness::Do(ExpectWarning);
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  scenario::ExpectPlainScreen();
  EXPECT_EQ(std::distance(fs::directory_iterator(t3), fs::directory_iterator()), 1);
  EXPECT_EQ(harness::ReadFile(t3 / "OLD.TXT"), "old");
  EXPECT_EQ(devices::ToUtf8(devices::CurrentDirectory()), "C:\\T3");
}

TEST_F(TargetDirectoryTest, ExistingDirectoryOtherCancels) {
  struct Case {
    const char* name;
    std::function<void()> input;
  } cases[] = {
      {"Esc", [] { harness::Key(harness::kEsc); }},
      {"A", [] { harness::Key('a'); }},
      {"close box", [] { harness::Click(56, 18); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Boot();
    medium.Map("C", "C=7000000");
    fs::create_directories(t3);
    harness::Key('i');
    c.input();
    auto r = harness::Run([] { installer::InstallerMain(); });
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::is_empty(t3));
  }
}

// Going on installs into the existing directory: files of the same names are replaced, the
// others stay as they were.
TEST_F(TargetDirectoryTest, ExistingDirectoryInstallReplacesAndKeepsOthers) {
  struct Case {
    const char* name;
    std::function<void()> input;
  } cases[] = {
      {"I", [] { harness::Key('I'); }},
      {"Up, Enter",
       [] {
         harness::Extended(harness::kUp);
         harness::Key(harness::kEnter);
       }},
      {"click", [] { harness::Click(60, 19); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Boot();
    medium.Map("C", "C=7000000");
    fs::remove_all(t3);
    fs::create_directory(t3);
    harness::WriteFile(t3 / "FILE1.EXE", std::string(20000, 'x'));
    harness::WriteFile(t3 / "bestell.doc", std::string(3000, 'y'));
    harness::WriteFile(t3 / "README.TXT", "mine");
    harness::Key('i');
    c.input();
    harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
    harness::Key(harness::kEnter);
    auto r = harness::Run([] { installer::InstallerMain(); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(harness::ReadFile(t3 / "README.TXT"), "mine");
    EXPECT_EQ(harness::ReadFile(t3 / "bestell.doc"), harness::ReadFile(medium.a / "BESTELL.DOC"));
    EXPECT_FALSE(fs::exists(t3 / "BESTELL.DOC"));  // the existing name was matched
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(harness::ReadFile(t3 / scenario::kDests[i]),
                harness::ReadFile(medium.a / scenario::kSources[i]));
  }
}

// Keys typed before the warning are dropped: only the pushed Down arrow reaches the menu, so
// an Up typed ahead does not bring the bar back to " Installieren ".
TEST_F(TargetDirectoryTest, KeysTypedBeforeTheWarningAreDropped) {
  fs::create_directory(t3);
  harness::TypeAhead({{'i', 0}, {0, harness::kUp}});
  harness::Do(ExpectWarning);
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::is_empty(t3));
}

// A file named T3 where the directory should be: it cannot be entered nor made.
// The screen that says \T3 could not be made, with Okay.
void ExpectNotCreated() {
  const char* texts[] = {"", "Verzeichnis C:\\T3 konnte nicht angelegt werden.",
                         "", "Bitte überprüfen Sie Ihr System.",
                         "", "Installationsprogramm wird angehalten.",
                         "", "",
                         ""};
  for (int row = 14; row <= 22; ++row)
    ExpectRow(row, scenario::WithOkay(scenario::DialogImage().Put(9, texts[row - 14]), row));
  scenario::ExpectStatus("Drücken Sie <ENTER> oder <O> oder klicken Sie \"Okay\" mit der Maus an.");
}

TEST_F(TargetDirectoryTest, AFileNamedT3GivesTheNotCreatedScreen) {
  harness::WriteFile(t3, "a file");
  harness::Key('i');
  harness::Do(ExpectNotCreated);
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  scenario::ExpectPlainScreen();
  EXPECT_EQ(harness::ReadFile(t3), "a file");
}

// The disk fails to store the new directory's entry: the screen says it could not be made,
// and it is not there for the next run to warn about.
TEST_F(TargetDirectoryTest, ADirectoryWhoseEntryTheDiskFailsToStoreIsNotCreated) {
  harness::FailingDirectorySync failing(EIO);
  harness::Key('i');
  harness::Do(ExpectNotCreated);
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(fs::exists(t3));
}

}  // namespace
