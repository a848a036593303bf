// The target directory held by its descriptor: every file is made, replaced and synced in the
// directory entered, and the completion comes only where each file stands there as written
// and the directory is still the one at \T3's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "installer/main_sequence.h"
#include "tests/installer_scenario.h"

namespace {

namespace fs = std::filesystem;
using harness::Row;

class HeldTargetTest : public ::testing::Test {
 protected:
  scenario::Medium medium;
  fs::path t3;
  void SetUp() override {
    harness::Boot();
    medium.Map("C", "C=7000000");
    medium.WriteSources({9000, 5000, 4096, 3000, 1753});
    t3 = medium.Drive('C') / "T3";
  }
  // The installation, with 'change' done while the diskette prompt for TAVOREN3.004 waits
  // (the first three files copied).
  harness::RunResult InstallChangingMidway(const std::function<void()>& change) {
    fs::rename(medium.a / "TAVOREN3.004", medium.a / "SAVED");
    harness::Key('i');
    harness::Expect("Bitte die Diskette \"TAVOREN Disk 1\" in Laufwerk");
    harness::Do([this, change] {
      change();
      fs::rename(medium.a / "SAVED", medium.a / "TAVOREN3.004");
    });
    harness::Key(harness::kEnter);
    return harness::Run([] { installer::InstallerMain(); });
  }
  static void ExpectWriteError(const harness::RunResult& r, const std::string& file) {
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Row(1), harness::Pad("Folgender Fehler ist aufgetreten:"));
    EXPECT_EQ(Row(3), harness::Pad("Fehler beim Schreiben der Datei " + file));
  }
};

TEST_F(HeldTargetTest, NothingChangedInstalls) {
  fs::rename(medium.a / "TAVOREN3.004", medium.a / "SAVED");
  harness::Key('i');
  harness::Expect("Bitte die Diskette \"TAVOREN Disk 1\" in Laufwerk");
  harness::Do([this] { fs::rename(medium.a / "SAVED", medium.a / "TAVOREN3.004"); });
  harness::Key(harness::kEnter);
  harness::Expect("Festplatte im Verzeichnis C:\\T3 installiert.");
  harness::Key(harness::kEnter);
  EXPECT_EQ(harness::Run([] { installer::InstallerMain(); }).status, 1);
  medium.ExpectCopied(t3);
}

// \T3 moved away and made anew: the rest goes on into the directory held, and the check before
// the completion finds that it is no longer \T3.
TEST_F(HeldTargetTest, ADirectoryMadeAnewAtTheTargetsPathIsAWriteError) {
  auto r = InstallChangingMidway([this] {
    fs::rename(t3, medium.Drive('C') / "OLD");
    fs::create_directory(t3);
  });
  ExpectWriteError(r, "FILE1.EXE");
  EXPECT_FALSE(fs::exists(t3 / "FILE4.EXE")) << "written by its path";
  EXPECT_TRUE(fs::exists(medium.Drive('C') / "OLD" / "FILE4.EXE")) << "not in the held one";
}

// \T3 removed and made anew (rm -rf T3; mkdir T3): the directory held takes no new file.
TEST_F(HeldTargetTest, ARemovedTargetTakesNoMoreFiles) {
  auto r = InstallChangingMidway([this] {
    fs::remove_all(t3);
    fs::create_directory(t3);
  });
  ExpectWriteError(r, "FILE4.EXE");
  EXPECT_TRUE(fs::is_empty(t3));
}

// A file written, then removed and made anew, or replaced by another (with the same bytes), or
// removed: not the file written.
TEST_F(HeldTargetTest, AFileReplacedAfterItWasWrittenIsAWriteErrorOfIt) {
  auto r = InstallChangingMidway([this] {
    std::string bytes = harness::ReadFile(t3 / "FILE2.EXE");
    fs::remove(t3 / "FILE2.EXE");
    harness::WriteFile(t3 / "FILE2.EXE", bytes);
  });
  ExpectWriteError(r, "FILE2.EXE");
  SetUp();
  fs::remove_all(t3);
  r = InstallChangingMidway([this] {
    std::string bytes = harness::ReadFile(t3 / "FILE1.EXE");
    harness::WriteFile(t3 / "NEW", bytes);
    fs::rename(t3 / "NEW", t3 / "FILE1.EXE");
  });
  ExpectWriteError(r, "FILE1.EXE");
  SetUp();
  fs::remove_all(t3);
  r = InstallChangingMidway([this] { fs::remove(t3 / "FILE3.EXE"); });
  ExpectWriteError(r, "FILE3.EXE");
}

}  // namespace
