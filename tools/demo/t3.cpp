// T3, the demo product the medium installs: its start screen, a window "TAVOREN V3.0" over the
// desktop, drawn with the installer's own text UI library. Esc or a click on the window's close
// box ends it with status 0.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/console.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "devices/process.h"
#include "devices/terminal/terminal_backend.h"
#include "textui/restart.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace {

using devices::String;

constexpr std::int16_t kStartWindowId = 1;
constexpr std::uint8_t kLeft = 16, kTop = 7, kRight = 64, kBottom = 17;
constexpr std::uint8_t kCloseBoxColumn = kLeft + 2;
constexpr std::uint8_t kEsc = 27;

void Centred(std::uint8_t row, const String& text) {
  int width = kRight - kLeft + 1;
  int column = kLeft + (width - static_cast<int>(text.size())) / 2;
  textui::WriteAt(static_cast<std::uint8_t>(column), row, text);
}

void ShowStartScreen() {
  textui::ShadowFlag = true;
  textui::OpenWindow(kStartWindowId, kLeft, kTop, kRight, kBottom, textui::kDoubleFrame);
  textui::UseWindowColours();
  Centred(kTop, " TAVOREN V3.0 "_cp);
  textui::WriteAt(kCloseBoxColumn, kTop, "[■]"_cp);
  Centred(kTop + 3, "Willkommen bei TAVOREN V3.0!"_cp);
  Centred(kTop + 5, "Das Programm ist installiert und gestartet."_cp);
  Centred(kTop + 7, "Esc oder ein Klick auf [■] beendet es."_cp);
  textui::ShowStatus("Esc  Ende"_cp);
}

bool CloseBoxClicked() {
  std::int16_t x = 0, y = 0;
  std::uint8_t buttons = 0;
  devices::MouseState(x, y, buttons);
  if (buttons != 1) return false;
  devices::MouseWaitRelease();
  int column = x / 8 + 1, row = y / 8 + 1;
  return row == kTop && column >= kCloseBoxColumn && column <= kCloseBoxColumn + 2;
}

// Keys straight from the keyboard: F1 means nothing here (there is no help to show).
bool EscPressed() {
  if (!devices::KeyPressed()) return false;
  std::uint8_t c = devices::ReadKey();
  if (c == 0) devices::ReadKey();  // an extended key's scan code
  return c == kEsc;
}

[[noreturn]] void End() {
  textui::CloseWindow(kStartWindowId);
  devices::MouseHide();
  textui::RestoreCursor();
  devices::TextBackground(0);
  devices::TextColor(7);
  devices::ClearWindow();
  devices::Halt(0);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::puts(
          "Usage: T3\n\nThe start screen of TAVOREN V3.0 in this terminal (80 x 25 cells or"
          "\nmore). Esc or a click on the window's close box ends it, with status 0.");
      // A help that did not get there is no answer: a write error, as the installer's.
      if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
      std::fprintf(stderr, "T3: write error: %s\n", std::strerror(errno));
      return 2;
    }
  std::string error;
  devices::Backend* terminal = devices::StartTerminal(error);
  if (terminal == nullptr) {
    std::fprintf(stderr, "T3: %s\n", error.c_str());
    return 1;
  }
  textui::ResetProgram(*terminal);
  textui::InitTextUI();
  ShowStartScreen();
  for (;;)
    if (EscPressed() || CloseBoxClicked()) End();
}
