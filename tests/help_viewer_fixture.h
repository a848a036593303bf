// What the help viewer's tests share: the expected rows of the help window, and a machine with
// a directory of its own for the help files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "devices/console.h"
#include "devices/cp437.h"
#include "devices/mouse.h"
#include "tests/harness/harness.h"
#include "tests/help_files.h"
#include "textui/help_viewer.h"
#include "textui/key_queue.h"
#include "textui/menu_loop.h"
#include "textui/menus.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace helptest {

using harness::kEnter;
using harness::kEsc;
using textui::HelpIndexRecord;

inline constexpr std::uint8_t kHelpAttr = 0x30;    // black on cyan
inline constexpr std::uint8_t kAccentAttr = 0x34;  // red on cyan
inline constexpr std::uint8_t kStatusAttr = 0x70;
inline constexpr const char* kHint =
    "Hilfestellung mit <ESC> oder Anklicken des Schließfeldes beenden.";
inline constexpr const char* kCannotHelp = "Hilfestellung kann nicht gegeben werden.";

inline std::u32string Decode(std::string_view utf8) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(devices::DecodeUtf8(utf8, pos));
  return out;
}

using harness::ExpectRow;
using harness::RowImage;

// A row of the help window's colour, blank.
inline RowImage HelpRow() {
  return RowImage(" ", kHelpAttr);
}

inline RowImage TopFrame(std::string_view title) {
  RowImage r = HelpRow();
  r.Put(1, "┌" + harness::Repeat("─", 78) + "┐").Put(3, "[■]");
  std::u32string t = U" Hilfe: " + Decode(title) + U" ";
  if (t.size() > 76) t.resize(76);
  std::string u;
  for (char32_t c : t) devices::AppendUtf8(u, c);
  r.Put(40 - static_cast<int>(t.size()) / 2, u);
  return r;
}
inline RowImage EmptyTopFrame() {
  RowImage r = HelpRow();
  return r.Put(1, "┌" + harness::Repeat("─", 78) + "┐").Put(3, "[■]");
}
inline RowImage Body(std::string_view text = "") {
  RowImage r = HelpRow();
  return r.Put(1, "│" + harness::Repeat(" ", 78) + "│").Put(3, text);
}
inline RowImage BottomFrame() {
  RowImage r = HelpRow();
  return r.Put(1, "└" + harness::Repeat("─", 78) + "┘");
}
inline RowImage Heading(std::string_view text) {
  return Body().Put(3, text, kAccentAttr);
}
inline RowImage Reference(int k, std::string_view label) {
  return Body()
      .Put(4, std::string(1, static_cast<char>('0' + k)), kAccentAttr)
      .Put(6, "- ")
      .Put(8, label);
}
inline RowImage StatusRow(std::string_view text) {
  RowImage r = HelpRow();
  int length = static_cast<int>(Decode(text).size());
  int after = (80 - length) / 2;
  r.Put(1, harness::Repeat(" ", 80), kStatusAttr).Put(80 - after - length + 1, text, kStatusAttr);
  return r;
}

// The help window on rows 2 to 24 with the title and the rows given from row 3 on; every
// other row is empty inside the frame.
inline void ExpectWindow(const RowImage& top, const std::map<int, RowImage>& rows) {
  ExpectRow(2, top);
  for (int r = 3; r <= 23; ++r) ExpectRow(r, rows.count(r) ? rows.at(r) : Body());
  ExpectRow(24, BottomFrame());
}

// The message box's text lines where MessageBox puts them (its own look is tested with it).
inline void ExpectMessage(std::string line1, std::string line2, std::string line3) {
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

inline int OpenDescriptors() {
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
    harness::MapDrives("A=" + dir.path.string() + ";C=" + dir.path.string(), "",
                       (dir / "INSTALL").string(), dir.path.string());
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

}  // namespace helptest
