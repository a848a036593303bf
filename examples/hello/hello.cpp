// hello: a window on the desktop of the text-mode UI library, in the user's terminal (80 x 25
// cells or more). Esc ends it, with status 0.
#include <cstdio>
#include <string>

#include "devices/console.h"
#include "devices/keyboard.h"
#include "devices/process.h"
#include "devices/terminal/terminal_backend.h"
#include "devices/text.h"
#include "textui/restart.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

int main() {
  std::string error;
  devices::Backend* terminal = devices::StartTerminal(error);
  if (terminal == nullptr) {
    std::fprintf(stderr, "hello: %s\n", error.c_str());
    return 1;
  }
  textui::ResetProgram(*terminal);
  textui::InitTextUI();
  textui::ShadowFlag = true;
  textui::OpenWindow(1, 20, 8, 60, 14, textui::kDoubleFrame);
  textui::UseWindowColours();
  textui::WriteAt(37, 8, " Hallo "_cp);
  textui::WriteAt(28, 11, "Grüße aus der Bibliothek!"_cp);
  textui::ShowStatus("Esc  Ende"_cp);
  // Esc ends it; any other key (an extended one comes as 0 and its scan code) is passed over.
  for (;;) {
    std::uint8_t c = devices::ReadKey();
    if (c == 27) break;
    if (c == 0) devices::ReadKey();
  }
  textui::CloseWindow(1);
  textui::RestoreCursor();
  devices::TextBackground(0);
  devices::TextColor(7);
  devices::ClearWindow();
  devices::Halt(0);
}
