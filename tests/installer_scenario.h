// What the installer scenario tests share: a medium on A: with the program and the five
// source files, hard disks as host directories, the rows of the dialog window, and a backend
// that records every fill written to the progress bars.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "devices/backend.h"
#include "devices/console.h"
#include "devices/hashing.h"
#include "devices/headless/headless.h"
#include "tests/harness/harness.h"

namespace scenario {

namespace fs = std::filesystem;

inline const char* const kSources[5] = {"TAVOREN3.001", "TAVOREN3.002", "TAVOREN3.003",
                                        "TAVOREN3.004", "BESTELL.DOC"};
inline const char* const kDests[5] = {"FILE1.EXE", "FILE2.EXE", "FILE3.EXE", "FILE4.EXE",
                                      "BESTELL.DOC"};

// Bytes that differ from file to file and from block to block, so a lost, doubled or
// misplaced block shows.
inline std::string Content(unsigned seed, std::size_t size) {
  std::string s(size, '\0');
  std::uint32_t x = 2463534242u ^ (seed * 0x9E3779B9u);
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

// A medium on A: (the program INSTALL.EXE and the sources) and drive directories beside it.
struct Medium {
  harness::TempDir root;
  fs::path a = root / "A";

  explicit Medium(harness::Place place = harness::Place::kMemory) : root(place) {
    fs::create_directory(a);
    harness::WriteFile(a / "INSTALL.EXE", "program");
  }
  // The host directory of a drive letter, made on first use.
  fs::path Drive(char letter) const {
    fs::path p = root / std::string(1, letter);
    fs::create_directories(p);
    return p;
  }
  void WriteSources(const std::vector<std::size_t>& sizes) const {
    for (std::size_t i = 0; i < 5; ++i)
      harness::WriteFile(a / kSources[i], Content(static_cast<unsigned>(i + 1), sizes[i]));
  }
  // Maps A: and the given hard disks ("CD": C: and D:), with DOS_FREE figures
  // ("C=10000000;D=5"). The program runs from A:\, which is the working directory.
  void Map(const std::string& disks, const std::string& free) const {
    std::string drives = "A=" + a.string();
    for (char letter : disks) drives += std::string(";") + letter + "=" + Drive(letter).string();
    harness::MapDrives(drives, free, (a / "INSTALL.EXE").string(), a.string());
  }
  // Every destination in dir equals its source, byte for byte.
  void ExpectCopied(const fs::path& dir) const {
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(fs::exists(dir / kDests[i])) << kDests[i];
      EXPECT_TRUE(harness::ReadFile(dir / kDests[i]) == harness::ReadFile(a / kSources[i]))
          << kDests[i] << " differs from " << kSources[i];
    }
  }
};

// Row r of the screen with the dialog window (columns 7 to 71) and its shadow over the
// desktop; 'inside' is what columns 8 to 70 show, padded with blanks.
// The line xxh128sum writes for the bytes, for a medium's checksum list.
inline std::string ChecksumLine(const std::string& bytes, const std::string& name) {
  devices::StartHash();
  devices::HashBytes(bytes.data(), bytes.size());
  devices::Hash128 h = devices::FinishHash();
  char hex[40];
  std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(h.high),
                static_cast<unsigned long long>(h.low));
  return std::string(hex) + "  " + name + "\n";
}

inline std::string DialogRow(const std::string& inside) {
  return "░░░░░░║" + harness::Pad(inside, 63) + "║░░░░░░░░░";
}
inline std::vector<std::uint8_t> DialogAttrs(std::uint8_t inside = 0x30) {
  if (inside == 0x30) return harness::AttrRun({{6, 0x71}, {65, 0x30}, {2, 0x08}, {7, 0x71}});
  return harness::AttrRun({{6, 0x71}, {1, 0x30}, {63, inside}, {1, 0x30}, {2, 0x08}, {7, 0x71}});
}
// Blanks from column 8, then text from column 9 on.
inline std::string At9(const std::string& text) {
  return " " + text;
}
inline std::string Bar(int filled) {
  std::string s;
  for (int i = 0; i < 61; ++i) s += i < filled ? "█" : "░";
  return s;
}

using harness::ExpectRow;
using harness::RowImage;

// The dialog window (columns 7 to 71, interior blank) and its shadow over the desktop.
inline RowImage DialogImage() {
  return RowImage(DialogRow(""), DialogAttrs());
}
// A desktop row: the fill character in blue on light grey.
inline RowImage DesktopImage() {
  return RowImage("░", 0x71);
}

// The confirmation menu (" Installieren ", " Abbrechen ") at column 53, row 18, with its
// close box and shadow, the bar on item 'bar'.
inline RowImage WithConfirmMenu(RowImage r, int row, int bar) {
  auto item = [&](int n, const char* text) {
    r.Put(53, text, 0x70);
    if (bar == n)
      r.Attr(54, 67, 0x20).Attr(55, 55, 0x24);
    else
      r.Attr(55, 55, 0x74);
  };
  if (row == 18) r.Put(53, "┌─[■]──────────┐", 0x70);
  if (row == 19) item(1, "│ Installieren │");
  if (row == 20) item(2, "│ Abbrechen    │");
  if (row == 21) r.Put(53, "└──────────────┘", 0x70);
  if (row >= 19 && row <= 22) r.Attr(69, 70, 0x08);
  if (row == 22) r.Attr(55, 68, 0x08);
  return r;
}

// The Okay button at column 61, row 19, with the bar on it and its shadow.
inline RowImage WithOkay(RowImage r, int row) {
  if (row == 19 || row == 21) r.Put(61, "        ", 0x70);
  if (row == 20) r.Put(61, "  Okay  ", 0x70).Attr(62, 67, 0x20).Attr(63, 63, 0x24);
  if (row >= 20 && row <= 22) r.Attr(69, 70, 0x08);
  if (row == 22) r.Attr(63, 68, 0x08);
  return r;
}

// A status line text, centred as the status line centres it, in black on light grey.
inline void ExpectStatus(const std::string& utf8) {
  int length = 0;
  for (const char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++length;
  int after = (80 - length) / 2, before = 80 - length - after;
  EXPECT_EQ(harness::Row(25), std::string(static_cast<std::size_t>(before), ' ') + utf8 +
                                  std::string(static_cast<std::size_t>(after), ' '));
  EXPECT_EQ(harness::Attrs(25), harness::AttrRun({{80, 0x70}}));
}

// The plain screen of an abort: cleared, white on black, nothing printed.
inline void ExpectPlainScreen() {
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(harness::Row(row), harness::Pad("")) << "row " << row;
    EXPECT_EQ(harness::Attrs(row), harness::AttrRun({{80, 0x0F}})) << "row " << row;
  }
}

// Passes everything to the harness's headless console, and notes each fill written to the
// file bar (row 17) and the overall bar (row 20): the number of full blocks written from
// column 9. A fill the bar shows already is not written again: then only a console write of
// nothing is made, with the cursor parked, which notes nothing. Every console write counts.
struct BarRecorder : harness::Relay {
  std::vector<int> fileFills, overallFills;
  std::vector<std::uint8_t> fileFillAttrs, overallFillAttrs;
  std::function<void()> onFileFill;  // run after each file bar drawn, e.g. to change a file
  std::int64_t writes = 0;

  void Drawn() override {
    ++writes;
    const auto& c = devices::Console;
    if (c.cursorColumn == devices::kColumns + 1 && c.cursorRow == devices::kRows) return;
    Note(c.cursorRow, c.cursorColumn - 9);
  }
  // The run of full blocks from column 9.
  static int Shown(int row) {
    int n = 0;
    while (n < 61 &&
           devices::Console.cells[(row - 1) * devices::kColumns + 8 + n].character == 0xDB)
      ++n;
    return n;
  }
  bool Note(int row, int written) {
    if ((row != 17 && row != 20) || written <= 0) return false;
    const devices::ScreenCell& first = devices::Console.cells[(row - 1) * devices::kColumns + 8];
    if (first.character != 0xDB) return false;
    if (row == 17) {
      fileFills.push_back(written);
      fileFillAttrs.push_back(first.attribute);
      if (onFileFill) onFileFill();
    } else {
      overallFills.push_back(written);
      overallFillAttrs.push_back(first.attribute);
    }
    return true;
  }
};

}  // namespace scenario
