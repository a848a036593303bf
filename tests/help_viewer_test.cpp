#include "textui/help_viewer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "devices/console.h"
#include "devices/cp437.h"
#include "devices/mouse.h"
#include "tests/harness/harness.h"
#include "textui/key_queue.h"
#include "textui/menu_loop.h"
#include "textui/menus.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace {

using harness::kEnter;
using harness::kEsc;
using textui::HelpIndexRecord;

constexpr std::uint8_t kHelpAttr = 0x30;    // black on cyan
constexpr std::uint8_t kAccentAttr = 0x34;  // red on cyan
constexpr std::uint8_t kStatusAttr = 0x70;
constexpr const char* kHint = "Hilfestellung mit <ESC> oder Anklicken des Schließfeldes beenden.";
constexpr const char* kCannotHelp = "Hilfestellung kann nicht gegeben werden.";

// Help files put together record by record, so that damaged ones can be made too.
struct HelpFiles {
  std::string index, text;

  std::uint32_t Lines() const { return static_cast<std::uint32_t>(text.size() / 77); }
  std::uint32_t Records() const { return static_cast<std::uint32_t>(index.size() / 86); }

  std::uint32_t Line(std::string_view utf8) {
    std::uint8_t bytes[textui::kLineRecordSize];
    textui::EncodeLineRecord(devices::Text<76>(devices::Utf8ToCp437(utf8)), bytes);
    return RawLine(bytes);
  }
  std::uint32_t RawLine(const std::uint8_t (&bytes)[textui::kLineRecordSize]) {
    text.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return Lines() - 1;
  }
  std::uint32_t Index(const HelpIndexRecord& record) {
    std::uint8_t bytes[textui::kIndexRecordSize];
    textui::EncodeIndexRecord(record, bytes);
    index.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return Records() - 1;
  }
  // A topic's title and body lines, and its index record; refs are index record numbers.
  std::uint32_t Topic(std::uint16_t topic, std::string_view title,
                      const std::vector<std::string>& body = {},
                      const std::vector<std::uint32_t>& refs = {}) {
    HelpIndexRecord r;
    r.topic = topic;
    r.firstRecord = Line(title);
    for (const auto& line : body) Line(line);
    r.recordCount = static_cast<std::uint8_t>(1 + body.size());
    r.refCount = static_cast<std::uint8_t>(refs.size());
    for (std::size_t k = 0; k < refs.size() && k < 13; ++k) r.refRecords[k] = refs[k];
    return Index(r);
  }
};

std::u32string Decode(std::string_view utf8) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(devices::DecodeUtf8(utf8, pos));
  return out;
}

// One expected screen row: 80 characters and their attributes.
struct RowImage {
  std::u32string chars = std::u32string(80, U' ');
  std::vector<std::uint8_t> attrs = std::vector<std::uint8_t>(80, kHelpAttr);

  RowImage& Put(int column, std::string_view utf8, std::uint8_t attr = kHelpAttr) {
    std::u32string s = Decode(utf8);
    for (std::size_t i = 0; i < s.size() && column - 1 + i < 80; ++i) {
      chars[column - 1 + i] = s[i];
      attrs[column - 1 + i] = attr;
    }
    return *this;
  }
  std::string Utf8() const {
    std::string out;
    for (char32_t c : chars) devices::AppendUtf8(out, c);
    return out;
  }
};

RowImage TopFrame(std::string_view title) {
  RowImage r;
  r.Put(1, "┌" + harness::Repeat("─", 78) + "┐").Put(3, "[■]");
  std::u32string t = U" Hilfe: " + Decode(title) + U" ";
  if (t.size() > 76) t.resize(76);
  std::string u;
  for (char32_t c : t) devices::AppendUtf8(u, c);
  r.Put(40 - static_cast<int>(t.size()) / 2, u);
  return r;
}
RowImage EmptyTopFrame() {
  RowImage r;
  return r.Put(1, "┌" + harness::Repeat("─", 78) + "┐").Put(3, "[■]");
}
RowImage Body(std::string_view text = "") {
  RowImage r;
  return r.Put(1, "│" + harness::Repeat(" ", 78) + "│").Put(3, text);
}
RowImage BottomFrame() {
  RowImage r;
  return r.Put(1, "└" + harness::Repeat("─", 78) + "┘");
}
RowImage Heading(std::string_view text) {
  return Body().Put(3, text, kAccentAttr);
}
RowImage Reference(int k, std::string_view label) {
  return Body()
      .Put(4, std::string(1, static_cast<char>('0' + k)), kAccentAttr)
      .Put(6, "- ")
      .Put(8, label);
}
RowImage StatusRow(std::string_view text) {
  RowImage r;
  int length = static_cast<int>(Decode(text).size());
  int after = (80 - length) / 2;
  r.Put(1, harness::Repeat(" ", 80), kStatusAttr).Put(80 - after - length + 1, text, kStatusAttr);
  return r;
}

void ExpectRow(int row, const RowImage& image) {
  EXPECT_EQ(harness::Row(row), image.Utf8()) << "row " << row;
  EXPECT_EQ(harness::Attrs(row), image.attrs) << "attributes of row " << row;
}

// The help window on rows 2 to 24 with the title and the rows given from row 3 on; every
// other row is empty inside the frame.
void ExpectWindow(const RowImage& top, const std::map<int, RowImage>& rows) {
  ExpectRow(2, top);
  for (int r = 3; r <= 23; ++r) ExpectRow(r, rows.count(r) ? rows.at(r) : Body());
  ExpectRow(24, BottomFrame());
}

// The message box's text lines where MessageBox puts them (its own look is tested with it).
void ExpectMessage(std::string line1, std::string line2, std::string line3) {
  if (line2.empty() && line3.empty()) std::swap(line1, line2);
  int width = 0;
  for (const auto& l : {line1, line2, line3})
    width = std::max(width, static_cast<int>(Decode(l).size()));
  int x1 = (80 - (width + 16)) / 2;
  int row = 12;
  for (const auto& l : {line1, line2, line3}) {
    int n = static_cast<int>(Decode(l).size());
    EXPECT_EQ(harness::Text(x1 + 2, row, n), l) << "message row " << row;
    ++row;
  }
}

struct Snapshot {
  std::vector<std::string> rows;
  std::vector<std::vector<std::uint8_t>> attrs;
  static Snapshot Take() {
    Snapshot s;
    for (int r = 1; r <= 25; ++r) {
      s.rows.push_back(harness::Row(r));
      s.attrs.push_back(harness::Attrs(r));
    }
    return s;
  }
  bool operator==(const Snapshot&) const = default;
};

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class HelpViewerTest : public ::testing::Test {
 protected:
  harness::TempDir dir;

  void SetUp() override {
    harness::WriteFile(dir / "INSTALL", "");
    Restart();
  }

  // A fresh machine and library with the test's directory as the current one.
  void Restart() {
    harness::StartUI();
    harness::MapDrives("A=" + dir.path.string(), "", (dir / "INSTALL").string(), dir.path.string());
  }

  void Install(const HelpFiles& files) {
    harness::WriteFile(dir / "HELP.HIX", files.index);
    harness::WriteFile(dir / "HELP.HLP", files.text);
  }

  // Something to come back to: a window with text, a pushed hint, unusual text colours.
  static void ScreenBeforeHelp() {
    textui::OpenWindow(2, 7, 12, 71, 23, textui::kDoubleFrame);
    textui::UseWindowColours();
    textui::WriteAt(9, 14, devices::String("Vorher"_cp));
    textui::PushStatus(devices::String("Hinweis vorher"_cp));
    devices::TextColor(14);
    devices::TextBackground(5);
  }

  static void RunViewer() {
    harness::Run([] { textui::HelpViewer(); });
  }
};

TEST_F(HelpViewerTest, ShowsTopicZeroWhenHelpTopicPointsNowhere) {
  HelpFiles f;
  f.Topic(5, "Fünf", {"Text fünf"});
  f.Topic(0, "Übersicht", {"Erste Zeile", "", "  Dritte Zeile, eingerückt"});
  Install(f);
  ScreenBeforeHelp();
  Snapshot before = Snapshot::Take();
  ASSERT_EQ(textui::HelpTopic, nullptr);

  harness::Do([] {
    ExpectWindow(TopFrame("Übersicht"),
                 {{4, Body("Erste Zeile")}, {6, Body("  Dritte Zeile, eingerückt")}});
    ExpectRow(25, StatusRow(kHint));
    ExpectRow(1, RowImage().Put(1, harness::Repeat(" ", 80), 0x71));
    EXPECT_TRUE(textui::HelpBusy);
    EXPECT_TRUE(devices::MouseVisible) << "the mouse cursor is shown while the viewer waits";
  });
  harness::Key(kEsc);
  RunViewer();

  EXPECT_TRUE(Snapshot::Take() == before) << harness::Screen();
  EXPECT_EQ(devices::Console.attribute, 0x5E) << "text colours as before F1";
  EXPECT_FALSE(textui::HelpBusy);
  EXPECT_TRUE(devices::MouseVisible);
}

TEST_F(HelpViewerTest, ReadsTheTopicThroughHelpTopicAndNeverChangesIt) {
  HelpFiles f;
  f.Topic(0, "Null");
  f.Topic(7, "Sieben", {}, {0});
  Install(f);
  static std::uint16_t topic = 7;
  textui::HelpTopic = &topic;

  harness::Do([] { ExpectRow(2, TopFrame("Sieben")); });
  harness::Key('1');
  harness::Do([] { ExpectRow(2, TopFrame("Null")); });
  harness::Key(kEsc);
  RunViewer();
  EXPECT_EQ(topic, 7) << "following a reference changes only the viewer's copy";
}

TEST_F(HelpViewerTest, OfTwoRecordsWithTheSameTopicTheFirstIsShown) {
  HelpFiles f;
  f.Topic(3, "Andere");
  f.Topic(0, "Erster Eintrag");
  f.Topic(0, "Zweiter Eintrag");
  Install(f);
  harness::Do([] { ExpectRow(2, TopFrame("Erster Eintrag")); });
  harness::Key(kEsc);
  RunViewer();
}

TEST_F(HelpViewerTest, RecordCountDecidesTheBodyRows) {
  struct Case {
    int recordCount;
    int linesInFile;  // text records after the title
    int rowsShown;
  };
  // With 25, lines 2 to 21 fill rows 4 to 23; the text file ends there, so reading one more
  // line would report it damaged.
  for (Case c : {Case{0, 2, 0}, Case{1, 2, 0}, Case{2, 2, 1}, Case{25, 20, 20}}) {
    SCOPED_TRACE(c.recordCount);
    Restart();
    HelpFiles f;
    HelpIndexRecord r;
    r.firstRecord = f.Line("Titel");
    for (int k = 1; k <= c.linesInFile; ++k) f.Line("Zeile " + std::to_string(k + 1));
    r.recordCount = static_cast<std::uint8_t>(c.recordCount);
    f.Index(r);
    Install(f);
    harness::Do([c] {
      std::map<int, RowImage> rows;
      for (int k = 0; k < c.rowsShown; ++k) rows[4 + k] = Body("Zeile " + std::to_string(k + 2));
      ExpectWindow(TopFrame("Titel"), rows);
      ExpectRow(25, StatusRow(kHint));
    });
    harness::Key(kEsc);
    RunViewer();
  }
}

TEST_F(HelpViewerTest, CrossReferencesWithTheirHeading) {
  struct Case {
    int refCount;
    const char* heading;
  };
  for (Case c : {Case{1, "Querverweis:"}, Case{2, "Querverweise:"}, Case{12, "Querverweise:"}}) {
    SCOPED_TRACE(c.refCount);
    Restart();
    HelpFiles f;
    HelpIndexRecord main;
    main.topic = 0;
    main.firstRecord = f.Line("Mit Verweisen");
    f.Line("eins");
    f.Line("zwei");
    f.Line("drei");
    main.recordCount = 4;
    main.refCount = static_cast<std::uint8_t>(c.refCount);
    // Entries 10 to 12 point past the end of the index: reading one of them would be a fault.
    for (int k = 1; k <= 13; ++k)
      main.refRecords[k - 1] = k <= 9 ? static_cast<std::uint32_t>(k) : 999;
    f.Index(main);
    for (int k = 1; k <= 9; ++k)
      f.Topic(static_cast<std::uint16_t>(10 + k), "Ziel " + std::to_string(k));
    Install(f);
    harness::Do([c] {
      std::map<int, RowImage> rows = {{4, Body("eins")}, {5, Body("zwei")}, {6, Body("drei")}};
      rows[8] = Heading(c.heading);
      for (int k = 1; k <= std::min(c.refCount, 9); ++k)
        rows[8 + k] = Reference(k, "Ziel " + std::to_string(k));
      ExpectWindow(TopFrame("Mit Verweisen"), rows);
    });
    if (c.refCount == 12) {
      harness::Click(10, 18);  // the row a tenth reference would have: nothing
      harness::Do([] { ExpectRow(2, TopFrame("Mit Verweisen")); });
      harness::Key('9');
      harness::Do([] { ExpectRow(2, TopFrame("Ziel 9")); });
    }
    harness::Key(kEsc);
    RunViewer();
  }
}

// Three references: keys 1 to 3 follow them, 4 to 9 do nothing.
TEST_F(HelpViewerTest, DigitKeysAgainstTheReferenceCount) {
  for (int key = 1; key <= 9; ++key) {
    SCOPED_TRACE(key);
    Restart();
    HelpFiles f;
    f.Topic(0, "Start", {"Text"}, {1, 2, 3});
    f.Topic(21, "Erstes Ziel");
    f.Topic(22, "Zweites Ziel");
    f.Topic(23, "Drittes Ziel");
    Install(f);
    harness::Key(static_cast<std::uint8_t>('0' + key));
    harness::Do([key] {
      const char* titles[] = {"Erstes Ziel", "Zweites Ziel", "Drittes Ziel"};
      if (key <= 3) {
        ExpectWindow(TopFrame(titles[key - 1]), {});
      } else {
        ExpectWindow(TopFrame("Start"), {{4, Body("Text")},
                                         {6, Heading("Querverweise:")},
                                         {7, Reference(1, "Erstes Ziel")},
                                         {8, Reference(2, "Zweites Ziel")},
                                         {9, Reference(3, "Drittes Ziel")}});
      }
      EXPECT_EQ(textui::WindowStack->next, nullptr) << "one help window, the old one closed";
    });
    harness::Key(kEsc);
    RunViewer();
  }
}

TEST_F(HelpViewerTest, MouseOnTheCloseBoxAndOnReferenceRows) {
  HelpFiles f;
  f.Topic(0, "Start", {"Text"}, {1, 2});
  f.Topic(31, "Ziel A");
  f.Topic(32, "Ziel B", {}, {0});
  Install(f);
  ScreenBeforeHelp();
  Snapshot before = Snapshot::Take();
  harness::Click(6, 2);     // right of the close box
  harness::Mouse(4, 2, 3);  // both buttons on the close box
  harness::Mouse(4, 2, 0);
  harness::Click(40, 6);  // the heading row
  harness::Click(2, 10);  // the row after the last reference
  harness::Do([] { ExpectRow(2, TopFrame("Start")); });
  harness::Click(70, 8);  // anywhere on the row of reference 2
  harness::Do([] {
    ExpectWindow(TopFrame("Ziel B"), {{5, Heading("Querverweis:")}, {6, Reference(1, "Start")}});
  });
  harness::Click(10, 5);  // its heading
  harness::Do([] { ExpectRow(2, TopFrame("Ziel B")); });
  harness::Click(3, 6);
  harness::Do([] { ExpectRow(2, TopFrame("Start")); });
  harness::Click(5, 2);
  RunViewer();
  EXPECT_TRUE(Snapshot::Take() == before);
}

TEST_F(HelpViewerTest, EachColumnOfTheCloseBoxQuits) {
  for (int column : {3, 4, 5}) {
    SCOPED_TRACE(column);
    Restart();
    HelpFiles f;
    f.Topic(0, "Start");
    Install(f);
    harness::Click(column, 2);
    RunViewer();
    EXPECT_EQ(textui::WindowStack, nullptr);
    EXPECT_FALSE(textui::HelpBusy);
  }
}

// A title of 70 characters makes the heading 79 long; its first 76 start in column 2, over
// the close box, which still takes the click.
TEST_F(HelpViewerTest, LongTitleCoversTheCloseBoxWhichStillQuits) {
  HelpFiles f;
  std::string title = "T" + std::string(68, 'x') + "E";
  f.Topic(0, title);
  Install(f);
  harness::Do([title] {
    RowImage top = EmptyTopFrame();
    top.Put(2, (" Hilfe: " + title).substr(0, 76));
    ExpectRow(2, top);
    EXPECT_EQ(harness::Text(2, 2, 3), " Hi");
  });
  harness::Click(4, 2);
  RunViewer();
  EXPECT_EQ(textui::WindowStack, nullptr);
}

// The window is closed and drawn anew and the search starts at the first record again: a
// single record that refers to itself is found a second time.
TEST_F(HelpViewerTest, FollowingAReferenceToTheSameTopic) {
  HelpFiles f;
  f.Topic(0, "Selbst", {"Zeile"}, {0});
  Install(f);
  auto expectTopic = [] {
    ExpectWindow(TopFrame("Selbst"),
                 {{4, Body("Zeile")}, {6, Heading("Querverweis:")}, {7, Reference(1, "Selbst")}});
    ASSERT_NE(textui::WindowStack, nullptr);
    EXPECT_EQ(textui::WindowStack->next, nullptr);
    EXPECT_EQ(textui::WindowStack->id, -1);
  };
  harness::Do([&] {
    expectTopic();
    // Paint into the window: drawn anew, it must be gone.
    textui::WriteAt(3, 12, devices::String("Schmutz"_cp));
  });
  harness::Key('1');
  harness::Do(expectTopic);
  harness::Click(10, 7);
  harness::Do(expectTopic);
  harness::Key(kEsc);
  RunViewer();
}

TEST_F(HelpViewerTest, ExtendedKeysAreTakenWholeAndIgnored) {
  HelpFiles f;
  f.Topic(0, "Start", {}, {1, 1});
  f.Topic(1, "Ziel");
  Install(f);
  // Alt+N and Alt+M have the codes of "1" and "2" as scan codes, and 0x1B is Esc's code: read
  // as characters they would follow a reference or quit.
  harness::Key(0, 0x31);
  harness::Key(0, 0x32);
  harness::Extended(harness::kDown);
  harness::Key(0, 0x1B);
  harness::Do([] {
    ExpectRow(2, TopFrame("Start"));
    EXPECT_EQ(textui::KeyQueue.count, 0);
  });
  harness::Key(kEsc);
  RunViewer();
}

TEST_F(HelpViewerTest, F1InsideTheHelpWindowIsSwallowed) {
  HelpFiles f;
  f.Topic(0, "Start", {"Text"});
  Install(f);
  textui::PushStatus(devices::String("Vorher"_cp));
  Snapshot before = Snapshot::Take();
  harness::Extended(harness::kF1);  // opens help from the key queue
  harness::Do([] { ExpectRow(2, TopFrame("Start")); });
  harness::Extended(harness::kF1);  // inside: dropped
  harness::Do([] {
    ExpectWindow(TopFrame("Start"), {{4, Body("Text")}});
    ExpectRow(25, StatusRow(kHint));
    EXPECT_EQ(textui::WindowStack->next, nullptr);
    EXPECT_EQ(textui::StatusStack->next->next, nullptr) << "one hint pushed";
  });
  harness::Key(kEsc);
  harness::Key('x');
  std::uint8_t got = 0;
  harness::Run([&] { got = textui::NextKey(); });
  EXPECT_EQ(got, 'x') << "neither F1 reaches the caller";
  EXPECT_TRUE(Snapshot::Take() == before);
  EXPECT_EQ(textui::KeyQueue.count, 0);
}

TEST_F(HelpViewerTest, ShadowFlagAndColoursAreKeptAndTheWindowHasNoShadow) {
  HelpFiles f;
  f.Topic(0, "Start");
  Install(f);
  textui::ShadowFlag = true;
  devices::TextColor(14 + 16);  // blinking yellow
  devices::TextBackground(1);
  harness::Do([] {
    ExpectRow(25, StatusRow(kHint));  // a shadow would have darkened the status line
    EXPECT_FALSE(textui::ShadowFlag);
  });
  harness::Key(kEsc);
  RunViewer();
  EXPECT_TRUE(textui::ShadowFlag);
  EXPECT_EQ(devices::Console.attribute, 0x9E);
}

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
    if (c.kind == 'c') made = ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5));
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
    ExpectRow(1, RowImage().Put(1, harness::Repeat(" ", 80), 0x71));
  });
  harness::Key(kEsc);
  RunViewer();
  EXPECT_TRUE(Snapshot::Take() == before);
}

// F1 at the drive menu: the drive menu's hint is shown, not pushed, so the status line is
// empty once the viewer has popped its own hint.
TEST_F(HelpViewerTest, F1AtTheDriveMenuLeavesTheStatusLineEmpty) {
  HelpFiles f;
  f.Topic(0, "Start");
  Install(f);
  textui::CreateMenu(1000, textui::kSingleFrame);
  textui::AddMenuItem(1000, 3, devices::String(" C: "_cp), 2);
  textui::AddMenuItem(1000, 4, devices::String(" D: "_cp), 2);
  textui::ShowMenu(1000, 63, 14, false);
  textui::ShowStatus(devices::String("Wählen Sie das Ziellaufwerk aus"_cp));
  harness::Extended(harness::kF1);
  harness::Do([] { ExpectRow(25, StatusRow(kHint)); });
  harness::Key(kEsc);
  harness::Do([] { ExpectRow(25, StatusRow("")); });
  harness::Key(kEnter);
  std::int16_t chosen = 0;
  harness::Run([&] { chosen = textui::SelectFromMenu(1000); });
  EXPECT_EQ(chosen, 3);
  ExpectRow(25, StatusRow(""));
}

// A pushed F1 reaches the menu loop, which opens the viewer itself.
TEST_F(HelpViewerTest, PushedF1InTheMenuLoopOpensHelp) {
  HelpFiles f;
  f.Topic(0, "Start");
  Install(f);
  textui::CreateMenu(1000, textui::kSingleFrame);
  textui::AddMenuItem(1000, 3, devices::String(" C: "_cp), 2);
  textui::ShowMenu(1000, 63, 14, false);
  textui::PushKey(0, harness::kF1);
  harness::Do([] { ExpectRow(2, TopFrame("Start")); });
  harness::Key(kEsc);
  harness::Key(kEnter);
  harness::Run([] { textui::SelectFromMenu(1000); });
}

TEST_F(HelpViewerTest, DoesNothingWhileBusy) {
  HelpFiles f;
  f.Topic(0, "Start");
  Install(f);
  Snapshot before = Snapshot::Take();
  textui::HelpBusy = true;
  RunViewer();
  EXPECT_TRUE(Snapshot::Take() == before);
  EXPECT_TRUE(textui::HelpBusy);
}

TEST(HelpFormatTest, IndexRecordLayout) {
  HelpIndexRecord r;
  r.topic = 0x1234;
  r.firstRecord = 0x89ABCDEF;
  r.recordCount = 25;
  r.refCount = 12;
  for (int k = 1; k <= 13; ++k) r.refRecords[k - 1] = 0x01020300u + static_cast<std::uint32_t>(k);
  std::uint8_t bytes[86];
  textui::EncodeIndexRecord(r, bytes);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[2], 0xEF);
  EXPECT_EQ(bytes[5], 0x89);
  EXPECT_EQ(bytes[6], 25);
  EXPECT_EQ(bytes[7], 12);
  for (int i = 8; i < 34; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int k = 1; k <= 13; ++k) {
    int at = 34 + 4 * (k - 1);
    EXPECT_EQ(bytes[at], k) << k;
    EXPECT_EQ(bytes[at + 1], 0x03);
    EXPECT_EQ(bytes[at + 3], 0x01);
  }
  bytes[20] = 0xAA;  // the unread bytes do not matter
  HelpIndexRecord back = textui::DecodeIndexRecord(bytes);
  EXPECT_EQ(back.topic, r.topic);
  EXPECT_EQ(back.firstRecord, r.firstRecord);
  EXPECT_EQ(back.recordCount, r.recordCount);
  EXPECT_EQ(back.refCount, r.refCount);
  for (int k = 0; k < 13; ++k) EXPECT_EQ(back.refRecords[k], r.refRecords[k]);
}

TEST(HelpFormatTest, LineRecordLengths) {
  std::uint8_t bytes[77];
  for (int i = 0; i < 77; ++i) bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
  for (auto [length, expected] : {std::pair{0, 0}, {5, 5}, {76, 76}, {77, 76}, {255, 76}}) {
    bytes[0] = static_cast<std::uint8_t>(length);
    auto line = textui::DecodeLineRecord(bytes);
    EXPECT_EQ(line.size(), static_cast<std::size_t>(expected)) << length;
    if (expected > 0) {
      EXPECT_EQ(line[0], bytes[1]);
      EXPECT_EQ(line[expected - 1], bytes[expected]);
    }
  }
  devices::Text<76> text(std::string_view("Hallo"));
  textui::EncodeLineRecord(text, bytes);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 1), 5), "Hallo");
  for (int i = 6; i < 77; ++i) EXPECT_EQ(bytes[i], 0);
}

}  // namespace
