// The help viewer with help files missing, damaged, or at the edges of what fits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/help_viewer_fixture.h"

namespace {

using namespace helptest;

TEST_F(HelpViewerTest, MissingIndexFile) {
  ScreenBeforeHelp();
  Snapshot before = Snapshot::Take();
  int descriptors = OpenDescriptors();
  harness::Do([] {
    ExpectMessage("Hilfedatei HELP.HIX nicht gefunden.", "", kCannotHelp);
    EXPECT_EQ(textui::WindowStack->next->id, -3) << "no help window under the message";
  });
  harness::Key(kEnter);
  RunViewer();
  EXPECT_TRUE(Snapshot::Take() == before) << harness::Screen();
  EXPECT_EQ(devices::Console.attribute, 0x1F) << "the message box's colours stay";
  EXPECT_FALSE(textui::HelpBusy);
  EXPECT_TRUE(devices::MouseVisible);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// A help file that is not a regular file is not opened (a FIFO without a writer would block
// F1 for ever, a device have side effects): it counts as missing, as a directory does.
TEST_F(HelpViewerTest, HelpFilesThatAreNotRegularFilesCountAsMissing) {
  HelpFiles f;
  f.Topic(0, "Start");
  struct Case {
    const char* name;
    char kind;  // p FIFO, c device, d directory
    const char* message;
  } cases[] = {{"HELP.HIX", 'p', "Hilfedatei HELP.HIX nicht gefunden."},
               {"HELP.HIX", 'd', "Hilfedatei HELP.HIX nicht gefunden."},
               {"HELP.HLP", 'p', "Hilfedatei HELP.HLP nicht gefunden."},
               {"HELP.HLP", 'c', "Hilfedatei HELP.HLP nicht gefunden."}};
  for (const Case& c : cases) {
    Restart();
    Install(f);
    std::filesystem::path node = dir / c.name;
    std::filesystem::remove(node);
    int made = 0;
    if (c.kind == 'p') made = ::mkfifo(node.c_str(), 0666);
    if (c.kind == 'c' && !harness::MakeDevice(node, 1, 5)) continue;  // not allowed here
    if (c.kind == 'd') std::filesystem::create_directory(node);
    ASSERT_EQ(made, 0) << node;
    harness::FifoUnblocker unblocker({node});
    int descriptors = OpenDescriptors();
    std::string message = c.message;
    harness::Do([message] { ExpectMessage(message, "", kCannotHelp); });
    harness::Key(kEnter);
    RunViewer();
    EXPECT_EQ(OpenDescriptors(), descriptors) << c.name << " " << c.kind;
    EXPECT_FALSE(textui::HelpBusy);
    std::filesystem::remove(node);
  }
}

// Help files are only read: they open read-only, so help works from a medium that may not be
// written (here files made immutable, which even root cannot open for writing).
TEST_F(HelpViewerTest, HelpFilesThatMayNotBeWrittenAreShown) {
  HelpFiles f;
  f.Topic(0, "Schreibgeschützt");
  Install(f);
  auto setImmutable = [this](bool on) {
    bool all = true;
    for (const char* name : {"HELP.HIX", "HELP.HLP"}) {
      int fd = ::open((dir / name).c_str(), O_RDONLY);
      int flags = 0;
      bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
      if (fd >= 0) ::close(fd);
      all = all && done;
    }
    return all;
  };
  if (!setImmutable(true)) {
    setImmutable(false);
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root may make a file immutable";
    GTEST_SKIP() << "the file system has no immutable files";
  }
  int writable = ::open((dir / "HELP.HIX").c_str(), O_RDWR);
  EXPECT_LT(writable, 0) << "writing must be refused";
  if (writable >= 0) ::close(writable);
  harness::Do([] { ExpectRow(2, TopFrame("Schreibgeschützt")); });
  harness::Key(kEsc);
  RunViewer();
  EXPECT_TRUE(setImmutable(false));
}

TEST_F(HelpViewerTest, MissingTextFileClosesTheIndex) {
  HelpFiles f;
  f.Topic(0, "Start");
  harness::WriteFile(dir / "HELP.HIX", f.index);
  ScreenBeforeHelp();
  Snapshot before = Snapshot::Take();
  int descriptors = OpenDescriptors();
  harness::Do([] { ExpectMessage("Hilfedatei HELP.HLP nicht gefunden.", "", kCannotHelp); });
  harness::Key(kEnter);
  RunViewer();
  EXPECT_EQ(OpenDescriptors(), descriptors) << "the index file is closed again";
  EXPECT_TRUE(Snapshot::Take() == before);
  EXPECT_EQ(devices::Console.attribute, 0x1F);
  EXPECT_FALSE(textui::HelpBusy);
}

TEST_F(HelpViewerTest, TopicMissingFromTheIndex) {
  HelpFiles f;
  f.Topic(4, "Vier");
  Install(f);
  ScreenBeforeHelp();
  Snapshot before = Snapshot::Take();
  int descriptors = OpenDescriptors();
  harness::Do([] {
    ExpectMessage("Für diesen Punkt ist keine Hilfe verfügbar.", "", "");
    // Over the empty help window: frame and close box only.
    ExpectRow(2, EmptyTopFrame());
    ExpectRow(4, Body());
    ExpectRow(24, BottomFrame());
  });
  harness::Key(kEnter);
  RunViewer();
  EXPECT_TRUE(Snapshot::Take() == before);
  EXPECT_EQ(devices::Console.attribute, 0x5E) << "the colours from before F1";
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_FALSE(textui::HelpBusy);
}

// Every row of the failure table with a damaged file: the report, then everything as before.
TEST_F(HelpViewerTest, DamagedFileReports) {
  struct Case {
    const char* name;
    HelpFiles files;
    const char* extension;
  };
  std::vector<Case> cases;
  {
    HelpFiles f;  // the search reaches a partial last record
    f.Topic(3, "Drei");
    f.index += std::string(40, '\0');
    cases.push_back({"index size not a multiple of 86", f, "HIX"});
  }
  {
    HelpFiles f;
    HelpIndexRecord r;
    r.firstRecord = 5;  // past the end of the text
    r.recordCount = 1;
    f.Line("nur eine Zeile");
    f.Index(r);
    cases.push_back({"title past the end", f, "HLP"});
  }
  {
    HelpFiles f;
    HelpIndexRecord r;
    r.firstRecord = f.Line("Titel");
    f.Line("Zeile 2");
    r.recordCount = 4;  // lines 3 and 4 do not exist
    f.Index(r);
    cases.push_back({"body line past the end", f, "HLP"});
  }
  {
    HelpFiles f;
    f.Topic(0, "Titel", {}, {0, 7});  // index record 7 does not exist
    cases.push_back({"reference past the end of the index", f, "HIX"});
  }
  {
    HelpFiles f;
    f.Topic(0, "Titel", {}, {1});
    HelpIndexRecord target;
    target.topic = 9;
    target.firstRecord = 50;  // its label past the end of the text
    target.recordCount = 1;
    f.Index(target);
    cases.push_back({"label past the end of the text", f, "HIX"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Install(c.files);
    ScreenBeforeHelp();
    Snapshot before = Snapshot::Take();
    int descriptors = OpenDescriptors();
    std::string extension = c.extension;
    harness::Do([extension] {
      ExpectMessage("Hilfedatei HELP." + extension + " ist fehlerhaft.", "", kCannotHelp);
      ASSERT_NE(textui::WindowStack, nullptr);
      EXPECT_EQ(textui::WindowStack->next->id, -1) << "the message stands over the help window";
    });
    harness::Key(kEnter);
    RunViewer();
    EXPECT_TRUE(Snapshot::Take() == before) << harness::Screen();
    EXPECT_EQ(devices::Console.attribute, 0x5E);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_FALSE(textui::HelpBusy);
  }
}

TEST_F(HelpViewerTest, IndexThatDoesNotReopenForAJumpIsReportedDamaged) {
  HelpFiles f;
  f.Topic(0, "Start", {}, {1});
  f.Topic(1, "Ziel");
  Install(f);
  std::filesystem::path index = dir / "HELP.HIX";
  harness::Do([index] { std::filesystem::remove(index); });
  harness::Key('1');
  harness::Do([] {
    ExpectMessage("Hilfedatei HELP.HIX ist fehlerhaft.", "", kCannotHelp);
    ExpectRow(2, EmptyTopFrame());
  });
  harness::Key(kEnter);
  RunViewer();
  EXPECT_EQ(textui::WindowStack, nullptr);
  EXPECT_FALSE(textui::HelpBusy);
}

TEST_F(HelpViewerTest, LengthByteAbove76UsesTheRecordsCharacters) {
  HelpFiles f;
  HelpIndexRecord r;
  r.firstRecord = f.Line("Titel");
  std::uint8_t line[textui::kLineRecordSize];
  line[0] = 200;
  for (int i = 1; i < 77; ++i) line[i] = static_cast<std::uint8_t>('a' + i % 26);
  f.RawLine(line);
  r.recordCount = 2;
  f.Index(r);
  Install(f);
  harness::Do([&line] {
    std::string text(reinterpret_cast<const char*>(line + 1), 76);
    ExpectWindow(TopFrame("Titel"), {{4, Body(text)}});
  });
  harness::Key(kEsc);
  RunViewer();
}

// A body of 18, 19 or 20 lines leaves no room above the bottom frame: the heading and the
// references are left out there, never written over the frame or the status line; the digit
// keys still follow them, clicks on the frame or the status line do not.
TEST_F(HelpViewerTest, NoRoomForTheReferencesBelowALongBody) {
  for (int bodyLines : {18, 19, 20}) {
    SCOPED_TRACE(bodyLines);
    Restart();
    HelpFiles f;
    std::vector<std::string> body;
    for (int k = 1; k <= bodyLines; ++k) body.push_back("Zeile " + std::to_string(k));
    f.Topic(0, "Lang", body, {1, 1});
    f.Topic(1, "Ziel");
    Install(f);
    harness::Do([bodyLines] {
      std::map<int, RowImage> rows;
      for (int k = 1; k <= bodyLines; ++k) rows[3 + k] = Body("Zeile " + std::to_string(k));
      if (bodyLines == 18) rows[23] = Heading("Querverweise:");
      ExpectWindow(TopFrame("Lang"), rows);
      ExpectRow(25, StatusRow(kHint));
    });
    harness::Click(10, 24);
    harness::Click(10, 25);
    harness::Do([] { ExpectRow(2, TopFrame("Lang")); });
    harness::Key('2');
    harness::Do([] { ExpectRow(2, TopFrame("Ziel")); });
    harness::Key(kEsc);
    RunViewer();
  }
}

TEST_F(HelpViewerTest, ReferencesStopAboveTheBottomFrame) {
  HelpFiles f;
  std::vector<std::string> body(12, "x");
  f.Topic(0, "Viele", body, {1, 1, 1, 1, 1, 1, 1, 1, 1});
  f.Topic(1, "Ziel");
  Install(f);
  harness::Do([] {
    std::map<int, RowImage> rows;
    for (int r = 4; r <= 15; ++r) rows[r] = Body("x");
    rows[17] = Heading("Querverweise:");
    for (int k = 1; k <= 6; ++k) rows[17 + k] = Reference(k, "Ziel");
    ExpectWindow(TopFrame("Viele"), rows);
  });
  harness::Click(10, 24);  // where reference 7 would stand: the frame
  harness::Do([] { ExpectRow(2, TopFrame("Viele")); });
  harness::Key('9');
  harness::Do([] { ExpectRow(2, TopFrame("Ziel")); });
  harness::Key(kEsc);
  RunViewer();
}

TEST_F(HelpViewerTest, LongLabelsStopInsideTheRightFrame) {
  HelpFiles f;
  std::string label = std::string(72, 'L') + "ABCD";  // 76 characters
  f.Topic(0, "Start", {}, {1, 1});
  f.Topic(7, label);
  Install(f);
  harness::Do([label] {
    ExpectWindow(TopFrame("Start"), {{5, Heading("Querverweise:")},
                                     {6, Reference(1, label.substr(0, 72))},
                                     {7, Reference(2, label.substr(0, 72))}});
  });
  harness::Key(kEsc);
  RunViewer();
}

// Bytes that the console acts on (BEL, BS, LF, CR) show as blanks: a damaged line cannot move
// the text onto the frame or scroll the screen.
TEST_F(HelpViewerTest, ControlBytesInTheTextShowAsBlanks) {
  HelpFiles f;
  HelpIndexRecord r;
  r.firstRecord = f.Line("Ti\ntel");
  std::uint8_t line[textui::kLineRecordSize]{};
  std::string raw = "a\rb\nc\bd\ae" + std::string(30, '\n');
  line[0] = static_cast<std::uint8_t>(raw.size());
  std::copy(raw.begin(), raw.end(), line + 1);
  f.RawLine(line);
  r.recordCount = 2;
  f.Index(r);
  Install(f);
  ScreenBeforeHelp();
  Snapshot before = Snapshot::Take();
  harness::Do([] {
    ExpectWindow(TopFrame("Ti tel"), {{4, Body("a b c d e")}});
    ExpectRow(1, RowImage(" ", 0x71));
  });
  harness::Key(kEsc);
  RunViewer();
  EXPECT_TRUE(Snapshot::Take() == before);
}

// F1 at the drive menu: the drive menu's hint is shown, not pushed, so the status line is
// empty once the viewer has popped its own hint.

}  // namespace
