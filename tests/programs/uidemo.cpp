// A small program for trying the terminal by hand and in the end-to-end tests: the desktop,
// a window that echoes every key and mouse event, and ways out with known statuses.
//   x: plain screen, "Ende." and status 7     f: the installer's fatal error report (0)
//   s: a status text on row 25
//   m: a menu of three items at column 30, row 16 (items on rows 17 to 19, columns 31 to 36);
//      the choice is shown as "Wahl: n"
//   p: 131072 progress bar redraws, as the copy of 256 MiB in 2048-byte blocks makes them;
//      the time taken is shown as "Fortschritt: n ms"
//   w: two seconds later, whatever the window's size then, a plain screen with a closing
//      text of three lines and status 7
//   Ctrl-C: Ctrl-Break (255)
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "devices/backend.h"
#include "devices/console.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/process.h"
#include "devices/terminal/terminal_backend.h"
#include "installer/main_sequence.h"
#include "textui/menu_loop.h"
#include "textui/menus.h"
#include "textui/restart.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

using namespace devices;

namespace {

String Ascii(const std::string& s) {
  return String(s);
}

void Show(int row, const String& text) {
  textui::UseWindowColours();
  String line = text;
  while (line.size() < 50) line.Append(' ');
  textui::WriteAt(14, static_cast<std::uint8_t>(row), line);
}

String KeyText(std::uint8_t c, std::uint8_t scan) {
  char buf[64];
  if (c == 0) {
    std::snprintf(buf, sizeof buf, "Taste: 0 Scan 0x%02X", scan);
    return Ascii(buf);
  }
  std::snprintf(buf, sizeof buf, "Taste: %u '", c);
  String s = Ascii(buf);
  s.Append(c >= 0x20 ? c : '?');
  s.Append('\'');
  return s;
}

constexpr std::int16_t kDemoMenuId = 10;

void Choose() {
  if (textui::FindMenu(kDemoMenuId) == nullptr) {
    textui::CreateMenu(kDemoMenuId, textui::kSingleFrame);
    textui::AddMenuItem(kDemoMenuId, 1, Ascii(" Eins "), 2);
    textui::AddMenuItem(kDemoMenuId, 2, Ascii(" Zwei "), 2);
    textui::AddMenuItem(kDemoMenuId, 3, Ascii(" Drei "), 2);
  }
  textui::ShowMenu(kDemoMenuId, 30, 16, true);
  std::int16_t choice = textui::SelectFromMenu(kDemoMenuId);
  textui::HideMenu(kDemoMenuId);
  Show(10, Ascii("Wahl: " + std::to_string(choice)));
}

void Progress() {
  auto start = std::chrono::steady_clock::now();
  constexpr int kBlocks = 131072;
  for (int block = 0; block < kBlocks; ++block) {
    int filled = block * 40 / kBlocks;
    textui::UseWindowColours();
    textui::WriteAt(14, 12, Repeat(0xDB, filled) + Repeat(0xB0, 40 - filled));
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start);
  Show(12, Ascii("Fortschritt: " + std::to_string(ms.count()) + " ms"));
}

// Ends after two seconds, with a look at the terminal (a resize meanwhile) just before. A loop
// of key polls would not do: polls that keep finding nothing wait for input.
[[noreturn]] void EndLater() {
  std::this_thread::sleep_for(std::chrono::seconds(2));
  KeyPressed();
  installer::RestorePlainScreen();
  WriteLine(Ascii("Das Testprogramm ist zu Ende."));
  WriteLine();
  WriteLine(
      Ascii("Diese Zeile ist lang genug, um in einem Fenster von siebzig Spalten umzubrechen."));
  Halt(7);
}

}  // namespace

int main() {
  std::string error;
  Backend* terminal = StartTerminal(error);
  if (terminal == nullptr) {
    std::fprintf(stderr, "uidemo: %s\n", error.c_str());
    return 0;
  }
  textui::ResetProgram(*terminal);
  textui::InitTextUI();
  textui::ShadowFlag = true;
  textui::OpenWindow(1, 12, 5, 68, 14, textui::kDoubleFrame);
  Show(6, "Grüße aus dem Testprogramm"_cp);
  Show(7, Ascii("Taste: -"));
  Show(8, Ascii("Maus: -"));
  Show(9, Ascii("Klick: -"));
  Show(10, Ascii("Wahl: -"));
  Show(11, "x: Ende (7)   f: Fehlerbericht (0)   m: Menü"_cp);

  std::int16_t lastX = -1, lastY = -1;
  std::uint8_t lastButtons = 0;
  for (;;) {
    if (KeyPressed()) {
      std::uint8_t c = ReadKey();
      std::uint8_t scan = c == 0 ? ReadKey() : 0;
      if (c == 'x') {
        installer::RestorePlainScreen();
        WriteLine(Ascii("Ende."));
        Halt(7);
      }
      if (c == 'f') installer::FatalError(Ascii("Testfehler"));
      if (c == 's') textui::ShowStatus(Ascii(" Statuszeile"));
      if (c == 'm') Choose();
      if (c == 'p') Progress();
      if (c == 'w') EndLater();
      Show(7, KeyText(c, scan));
    }
    std::int16_t x = lastX, y = lastY;
    std::uint8_t buttons = 0;
    MouseState(x, y, buttons);
    if (x != lastX || y != lastY || buttons != lastButtons) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Maus: %d,%d Tasten %u", x / 8 + 1, y / 8 + 1, buttons);
      Show(8, Ascii(buf));
      if (buttons != 0 && lastButtons == 0) {
        std::snprintf(buf, sizeof buf, "Klick: %d,%d Tasten %u", x / 8 + 1, y / 8 + 1, buttons);
        Show(9, Ascii(buf));
      }
      lastX = x;
      lastY = y;
      lastButtons = buttons;
    }
  }
}
