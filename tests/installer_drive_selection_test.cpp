#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installer/main_sequence.h"
#include "tests/installer_scenario.h"
#include "textui/menus.h"

namespace {

using harness::Row;
using scenario::ExpectRow;
using scenario::RowImage;
using scenario::WithConfirmMenu;
namespace fs = std::filesystem;

// The drive menu at column 63, row 14, without close box: one item " X: " per letter, the bar
// on item 'bar'.
RowImage WithDriveMenu(RowImage r, int row, const std::string& letters, int bar) {
  int n = static_cast<int>(letters.size());
  if (row == 14) r.Put(63, "┌────┐", 0x70);
  if (row > 14 && row <= 14 + n) {
    int i = row - 14;
    r.Put(63, std::string("│ ") + letters[static_cast<std::size_t>(i - 1)] + ": │", 0x70);
    if (i == bar)
      r.Attr(64, 67, 0x20).Attr(65, 65, 0x24);
    else
      r.Attr(65, 65, 0x74);
  }
  if (row == 15 + n) r.Put(63, "└────┘", 0x70);
  if (row >= 15 && row <= 16 + n) r.Attr(69, 70, 0x08);
  if (row == 16 + n) r.Attr(65, 68, 0x08);
  return r;
}

void ExpectDriveChoice(const std::string& letters, int bar) {
  const char* texts[] = {"Bitte wählen Sie das Ziellaufwerk aus, auf dem das",
                         "Programm installiert werden soll.",
                         "",
                         "Steuern Sie dazu den Auswahlbalken im Fenster rechts",
                         "mit den Pfeiltasten auf das gewünschte Laufwerk und",
                         "drücken Sie dann die Eingabetaste:"};
  ExpectRow(13, scenario::DialogImage());
  for (int row = 14; row <= 22; ++row) {
    RowImage r = scenario::DialogImage();
    if (row <= 19) r.Put(9, texts[row - 14]);
    ExpectRow(row, WithDriveMenu(r, row, letters, bar));
  }
  scenario::ExpectStatus("Wählen Sie das Ziellaufwerk aus");
}

void ExpectConfirmation(const std::string& from, const std::string& to) {
  const char* texts[] = {"Programm TAVOREN V3.0 wird installiert",
                         "",
                         "",
                         "",
                         "",
                         "Drücken Sie <I>, um die Installation zu",
                         "starten oder <A> oder <ESC>, um das In-",
                         "stallationsprogramm abzubrechen und zu",
                         "DOS zurückzukehren."};
  ExpectRow(13, scenario::DialogImage());
  for (int row = 14; row <= 22; ++row) {
    RowImage r = scenario::DialogImage().Put(9, texts[row - 14]);
    if (row == 16) r.Put(9, "von : " + from);
    if (row == 17) r.Put(9, "nach: " + to);
    ExpectRow(row, WithConfirmMenu(r, row, 1));
  }
  scenario::ExpectStatus("Wählen Sie \"Installieren\" oder \"Abbrechen\".");
}

// The 63 double lines between the corners of a window from column 7 to 71.
std::string Edge() {
  std::string s;
  for (int i = 0; i < 63; ++i) s += "═";
  return s;
}

void ExpectWelcomeWindow() {
  ExpectRow(2, scenario::DialogImage().Put(7, "╔" + Edge() + "╗").Attr(72, 73, 0x71));
  ExpectRow(3, scenario::DialogImage());
  ExpectRow(4, scenario::DialogImage().Put(21, "Installationsprogramm für TAVOREN V3.0"));
  ExpectRow(5, scenario::DialogImage());
  for (int row = 6; row <= 8; ++row) {
    std::string text = harness::Text(8, row, 63);
    std::size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    ASSERT_NE(first, std::string::npos) << "row " << row << " holds no notice";
    int length = static_cast<int>(last - first + 1);
    EXPECT_EQ(8 + static_cast<int>(first), (80 - length) / 2) << "row " << row;
  }
  ExpectRow(9, scenario::DialogImage());
}

// No script for later steps: the run ends at the confirmation with Esc.
harness::RunResult RunToConfirmation() {
  harness::Key(harness::kEsc);
  return harness::Run([] { installer::InstallerMain(); });
}

TEST(DriveSelectionTest, OneDriveIsTakenWithoutMenuAndConfirmed) {
  scenario::Medium medium;
  harness::Boot();
  medium.Map("C", "C=6000001");
  harness::Do([] {
    ExpectWelcomeWindow();
    ExpectConfirmation("A:\\", "C:\\T3");
    ExpectRow(23, scenario::DialogImage().Put(7, "╚" + Edge() + "╝"));
    ExpectRow(24, scenario::DesktopImage().Attr(9, 73, 0x08));
  });
  auto r = RunToConfirmation();
  EXPECT_EQ(r.status, 0);
  scenario::ExpectPlainScreen();
  EXPECT_FALSE(fs::exists(medium.Drive('C') / "T3"));
}

// Removes the directories of the drives given in lower case: drives gone since the start.
void RemoveLowerCaseDrives(const scenario::Medium& medium, const std::string& disks) {
  for (char letter : disks)
    if (letter >= 'a' && letter <= 'z') fs::remove(medium.Drive(letter));
}

// The scan from C: upwards: more than 6,000,000 bytes qualify, the first drive that does not
// exist ends it, at most five are offered. A lower-case letter is a drive whose directory is
// gone after the start (a map with a gap is refused at start).
TEST(DriveSelectionTest, DriveScan) {
  struct Case {
    std::string disks, free, offered;
  } cases[] = {
      {"CD", "C=6000000;D=6000001", "D"},
      {"CdE", "C=7000000;E=7000000", "C"},
      {"CDEF", "C=1;D=9000000;E=1;F=2147483647", "DF"},
      {"CDEFGH", "C=7000000;D=7000000;E=7000000;F=7000000;G=7000000;H=7000000", "CDEFG"},
      {"CDEFGHIJ", "C=0;D=0;E=0;F=0;G=0;H=7000000;I=7000000;J=0", "HI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    scenario::Medium medium;
    harness::Boot();
    medium.Map(c.disks, c.free);
    RemoveLowerCaseDrives(medium, c.disks);
    char target = c.offered.back();
    if (c.offered.size() > 1) {
      harness::Do([&] { ExpectDriveChoice(c.offered, 1); });
      harness::Key(static_cast<std::uint8_t>(target + 32));  // its letter, in lower case
    }
    harness::Do([&] { ExpectConfirmation("A:\\", std::string(1, target) + ":\\T3"); });
    auto r = RunToConfirmation();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(installer::TargetDrive, target - 'A' + 1);
  }
}

TEST(DriveSelectionTest, DriveMenuKeysAndMouse) {
  struct Case {
    const char* name;
    std::function<void()> input;
    char target;
  } cases[] = {
      {"Esc does nothing, Down and Enter",
       [] {
         harness::Key(harness::kEsc);
         harness::Do([] { ExpectDriveChoice("CDE", 1); });
         harness::Extended(harness::kDown);
         harness::Do([] { ExpectDriveChoice("CDE", 2); });
         harness::Key(harness::kEnter);
       },
       'D'},
      {"Up wraps to the last drive",
       [] {
         harness::Extended(harness::kUp);
         harness::Key(harness::kEnter);
       },
       'E'},
      {"letter", [] { harness::Key('E'); }, 'E'},
      {"click", [] { harness::Click(66, 16); }, 'D'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scenario::Medium medium;
    harness::Boot();
    medium.Map("CDE", "C=7000000;D=7000000;E=7000000");
    c.input();
    harness::Do([&] { ExpectConfirmation("A:\\", std::string(1, c.target) + ":\\T3"); });
    auto r = RunToConfirmation();
    EXPECT_EQ(r.status, 0);
  }
}

// Left, Right, Alt+letter and a click on the top row end the drive menu without a drive: the
// menu comes back until one is chosen, so the target is always a drive that was offered.
TEST(DriveSelectionTest, DriveMenuLeftWithoutADriveIsShownAgain) {
  scenario::Medium medium;
  harness::Boot();
  medium.Map("CD", "C=7000000;D=7000000");
  auto menuBack = [] { harness::Do([] { ExpectDriveChoice("CD", 1); }); };
  harness::Extended(harness::kLeft);
  menuBack();
  harness::Extended(harness::kRight);
  menuBack();
  harness::Key(0, devices::scan::AltLetter('X'));
  menuBack();
  harness::Click(40, 1);
  menuBack();
  harness::Key(harness::kEnter);
  harness::Do([] { ExpectConfirmation("A:\\", "C:\\T3"); });
  auto r = RunToConfirmation();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(installer::TargetDrive, 3);
}

// F1 opens help inside the menu's wait (here its report that the help file is missing); when
// it is closed the menu goes on and the status line is empty, as its hint was shown, not
// pushed.
TEST(DriveSelectionTest, AfterHelpTheStatusLineIsEmpty) {
  scenario::Medium medium;
  harness::Boot();
  medium.Map("CD", "C=7000000;D=7000000");
  auto help = [] {
    harness::Extended(harness::kF1);
    harness::Expect("Hilfedatei");
    harness::Key(harness::kEnter);
  };
  help();
  harness::Do([] {
    ExpectRow(15, WithDriveMenu(scenario::DialogImage().Put(9, "Programm installiert werden soll."),
                                15, "CD", 1));
    scenario::ExpectStatus("");
  });
  harness::Key('d');
  help();
  harness::Do([] {
    ExpectRow(17, WithConfirmMenu(scenario::DialogImage().Put(9, "nach: D:\\T3"), 17, 1));
    scenario::ExpectStatus("");
  });
  auto r = RunToConfirmation();
  EXPECT_EQ(r.status, 0);
}

TEST(DriveSelectionTest, SourceDirComesFromTheProgramPath) {
  scenario::Medium medium;
  harness::Boot();
  fs::create_directories(medium.a / "inst");
  harness::WriteFile(medium.a / "inst" / "setup.exe", "program");
  harness::MapDrives("A=" + medium.a.string() + ";C=" + medium.Drive('C').string(), "C=7000000",
                     (medium.a / "inst" / "setup.exe").string(), medium.root.path.string());
  harness::Do([] { ExpectConfirmation("A:\\INST\\", "C:\\T3"); });
  auto r = RunToConfirmation();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(devices::ToUtf8(installer::SourceDir), "A:\\INST\\");
}

// Every way but " Installieren " ends with status 0 on a cleared screen, nothing written.
TEST(DriveSelectionTest, ConfirmationCancelled) {
  struct Case {
    const char* name;
    std::function<void()> input;
  } cases[] = {
      {"Esc", [] { harness::Key(harness::kEsc); }},
      {"A", [] { harness::Key('A'); }},
      {"a", [] { harness::Key('a'); }},
      {"Down, Enter",
       [] {
         harness::Extended(harness::kDown);
         harness::Key(harness::kEnter);
       }},
      {"close box", [] { harness::Click(56, 18); }},
      {"click on Abbrechen", [] { harness::Click(58, 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scenario::Medium medium;
    harness::Boot();
    medium.Map("C", "C=7000000");
    medium.WriteSources({10, 10, 10, 10, 10});
    c.input();
    auto r = harness::Run([] { installer::InstallerMain(); });
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    scenario::ExpectPlainScreen();
    EXPECT_TRUE(fs::is_empty(medium.Drive('C')));
  }
}

// Enter on " Installieren " takes the drive shown: the menu goes, and the files are copied
// into C:\T3.
TEST(DriveSelectionTest, EnterOnInstallierenGoesOn) {
  scenario::Medium medium;
  harness::Boot();
  medium.Map("C", "C=7000000");
  medium.WriteSources({10, 10, 10, 10, 10});
  harness::Key(harness::kEnter);
  harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
  harness::Do([] {
    EXPECT_EQ(installer::TargetDrive, 3);
    EXPECT_EQ(devices::ToUtf8(installer::TargetDir), "C:\\T3");
    EXPECT_FALSE(textui::FindMenu(installer::ConfirmMenuId)->shown);
  });
  harness::Key(harness::kEnter);
  auto r = harness::Run([] { installer::InstallerMain(); });
  EXPECT_EQ(r.status, 1);
  medium.ExpectCopied(medium.Drive('C') / "T3");
}

// Without a drive of more than 6,000,000 bytes: the not-enough-space screen, then status 0.
TEST(DriveSelectionTest, NotEnoughSpace) {
  struct Case {
    std::string disks, free;
  } cases[] = {{"C", "C=6000000"}, {"c", ""}, {"CD", "C=5;D=6000000"}};
  const char* texts[] = {"Das Installationsprogramm hat in Ihrem Rechner kein Fest-",
                         "plattenlaufwerk mit genug freiem Speicher gefunden.",
                         "",
                         "Um das Programm zu installieren benötigen Sie mindestens",
                         "5859 Kilobyte freien Speicherplatz auf der Festplatte.",
                         "",
                         "Löschen Sie nicht mehr benötigte Dateien von",
                         "Ihrer Festplatte und starten Sie das Installa-",
                         "tionsprogramm danach erneut.",
                         ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disks);
    scenario::Medium medium;
    harness::Boot();
    medium.Map(c.disks, c.free);
    RemoveLowerCaseDrives(medium, c.disks);
    harness::Do([&] {
      ExpectWelcomeWindow();
      for (int row = 13; row <= 22; ++row)
        ExpectRow(row, scenario::WithOkay(scenario::DialogImage().Put(10, texts[row - 13]), row));
    });
    harness::Key(harness::kEnter);
    auto r = harness::Run([] { installer::InstallerMain(); });
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    scenario::ExpectPlainScreen();
  }
}

}  // namespace
