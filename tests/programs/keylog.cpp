// A small program for tests that play the terminal: a window with a double frame, and each
// keystroke on a row of its own below it as "K<n>=<character>,<scan>", so that every key's
// text reaches the terminal whole. x: plain screen, "Ende." and status 7.
#include <cstdio>
#include <string>

#include "devices/backend.h"
#include "devices/keyboard.h"
#include "devices/process.h"
#include "devices/terminal/terminal_backend.h"
#include "installer/main_sequence.h"
#include "textui/restart.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

using namespace devices;

int main() {
  std::string error;
  Backend* terminal = StartTerminal(error);
  if (terminal == nullptr) {
    std::fprintf(stderr, "keylog: %s\n", error.c_str());
    return 0;
  }
  textui::ResetProgram(*terminal);
  textui::InitTextUI();
  textui::OpenWindow(1, 12, 3, 68, 8, textui::kDoubleFrame);
  textui::UseWindowColours();
  textui::WriteAt(14, 5, "Grüße aus dem Testprogramm"_cp);
  int count = 0;
  for (;;) {
    if (!KeyPressed()) continue;
    std::uint8_t c = ReadKey();
    std::uint8_t scan = c == 0 ? ReadKey() : 0;
    if (c == 'x') {
      installer::RestorePlainScreen();
      WriteLine(String("Ende."));
      Halt(7);
    }
    ++count;
    char text[32];
    std::snprintf(text, sizeof text, "K%d=%u,%u", count, c, scan);
    textui::WriteAt(2, static_cast<std::uint8_t>(10 + count % 14), String(text));
  }
}
