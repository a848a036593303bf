// The help viewer: what it shows, and its keys and mouse.
#include <gtest/gtest.h>

#include "tests/help_viewer_fixture.h"

namespace {

using namespace helptest;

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
    ExpectRow(1, RowImage(" ", 0x71));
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

}  // namespace
