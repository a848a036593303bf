/*
 * Keeps the colours, the video buffer and the parked cursor that the text interface draws with.
 * InitTextUI picks segment and scheme for the adapter, empties the shared queue, menus and stacks,
 * and paints the desktop, while ResetScreen restores the starting values without drawing. Drawing
 * code can bracket its colour changes with CurrentColours and RestoreColours; ParkCursor and
 * RestoreCursor form a similar pair through SavedCursor.
 */
#include "textui/screen.h"

#include "devices/mouse.h"
#include "textui/help_viewer.h"
#include "textui/key_queue.h"
#include "textui/menus.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace textui {

namespace {

// Both schemes below are filled by position, so a field added or moved here needs the same change
// in each, and a new one also a line in UseScheme.
struct Scheme {
  std::uint8_t helpBack, helpFore, helpAccent, messageBack, messageFore, menuBack, menuFrame,
      menuText, menuBarBack, menuBarText, menuHotkey, statusFore, statusBack, deskBack, deskFore,
      deskFill, windowBack, windowFore;
};
constexpr Scheme kColourScheme = {3, 0, 4, 1, 15, 7, 0, 0, 2, 0, 4, 0, 7, 7, 1, 0xB0, 3, 0};
constexpr Scheme kMonoScheme = {0, 7, 15, 0, 15, 0, 7, 7, 7, 0, 15, 0, 7, 7, 0, 0xB0, 0, 7};

}  // namespace

std::uint16_t VideoSegment = devices::kColourSegment;

// The colour scheme until InitTextUI chooses one.
std::uint8_t HelpBack = kColourScheme.helpBack, HelpFore = kColourScheme.helpFore,
             HelpAccent = kColourScheme.helpAccent;
std::uint8_t MessageBack = kColourScheme.messageBack, MessageFore = kColourScheme.messageFore;
std::uint8_t MenuBack = kColourScheme.menuBack, MenuFrame = kColourScheme.menuFrame,
             MenuText = kColourScheme.menuText, MenuBarBack = kColourScheme.menuBarBack,
             MenuBarText = kColourScheme.menuBarText, MenuHotkey = kColourScheme.menuHotkey;
std::uint8_t StatusFore = kColourScheme.statusFore, StatusBack = kColourScheme.statusBack;
std::uint8_t DeskBack = kColourScheme.deskBack, DeskFore = kColourScheme.deskFore,
             DeskFill = kColourScheme.deskFill;
std::uint8_t WindowBack = kColourScheme.windowBack, WindowFore = kColourScheme.windowFore;

CursorPosition SavedCursor;

namespace {

devices::ScreenCell* screenCells = nullptr;

void UseScheme(const Scheme& s) {
  HelpBack = s.helpBack;
  HelpFore = s.helpFore;
  HelpAccent = s.helpAccent;
  MessageBack = s.messageBack;
  MessageFore = s.messageFore;
  MenuBack = s.menuBack;
  MenuFrame = s.menuFrame;
  MenuText = s.menuText;
  MenuBarBack = s.menuBarBack;
  MenuBarText = s.menuBarText;
  MenuHotkey = s.menuHotkey;
  StatusFore = s.statusFore;
  StatusBack = s.statusBack;
  DeskBack = s.deskBack;
  DeskFore = s.deskFore;
  DeskFill = s.deskFill;
  WindowBack = s.windowBack;
  WindowFore = s.windowFore;
}

}  // namespace

// Without a cached pointer, as before InitTextUI or after ResetScreen, the buffer is looked up
// from VideoSegment at each call.
devices::ScreenCell* Screen() {
  return screenCells ? screenCells : devices::VideoBuffer(VideoSegment);
}

void InitTextUI() {
  bool mono = devices::HerculesAdapter();
  VideoSegment = mono ? devices::kMonoSegment : devices::kColourSegment;
  // Has to precede InitMenus and PaintDesktop: CreateMenu copies the menu colours into each menu,
  // so a scheme chosen later would not reach the built-in ones.
  UseScheme(mono ? kMonoScheme : kColourScheme);
  screenCells = devices::VideoBuffer(VideoSegment);
  EmptyKeyQueue();
  DisposeMenus();
  HelpBusy = false;
  ShadowFlag = false;
  devices::MouseReset();
  InitMenus();
  EmptyWindowStack();
  PaintDesktop();
  ParkCursor();
  HelpTopic = nullptr;
  EmptyStatusStack();
}

void ResetScreen() {
  VideoSegment = devices::kColourSegment;
  UseScheme(kColourScheme);
  // ResetProgram resets the machine right after this, so no pointer from before is kept.
  screenCells = nullptr;
  SavedCursor = CursorPosition{};
}

void PaintDesktop() {
  std::uint8_t fore, back;
  CurrentColours(fore, back);
  devices::TextColor(DeskFore);
  devices::TextBackground(DeskBack);
  devices::ClearWindow();
  devices::String line = devices::Repeat(DeskFill, devices::kColumns);
  for (std::uint8_t row = 2; row <= 24; ++row) WriteAt(1, row, line);
  RestoreColours(fore, back);
}

// Finds the colours by writing a character at the top left and splitting the attribute it
// received: 0x1F gives fore 15 and back 1. The covered cell and the cursor position are put back
// afterwards.
void CurrentColours(std::uint8_t& fore, std::uint8_t& back) {
  std::uint8_t x = devices::WhereX(), y = devices::WhereY();
  devices::GotoXY(1, 1);
  // The probe is undone at once; the terminal must never show it.
  devices::HoldShowing();
  devices::ScreenCell saved = Screen()[0];
  devices::Write(std::string_view("a"));
  std::uint8_t attr = Screen()[0].attribute;
  fore = attr & 0x0F;
  back = attr >> 4;
  Screen()[0] = saved;
  devices::ReleaseShowing();
  devices::GotoXY(x, y);
}

// Takes the pair as CurrentColours gives it: fore 14 with back 9 becomes TextColor(30) and
// TextBackground(9).
void RestoreColours(std::uint8_t fore, std::uint8_t back) {
  // The console takes the blink bit with the foreground, as 16 added to it.
  devices::TextColor(static_cast<std::uint8_t>(fore | ((back & 0x08) ? 16 : 0)));
  devices::TextBackground(back);
}

void ParkCursor() {
  // Read before the window and cursor change below, or the old position would be lost.
  SavedCursor = CursorPosition{devices::WhereX(), devices::WhereY()};
  devices::SetWindow(1, 1, devices::kColumns + 1, devices::kRows);
  devices::GotoXY(devices::kColumns + 1, devices::kRows);
}

void RestoreCursor() {
  // A zero means nothing is parked, so a repeated call leaves cursor and window alone.
  if (SavedCursor.column == 0 || SavedCursor.row == 0) return;
  // Parking twice in a row saves the parked column, kColumns + 1, which fails this test; the
  // cursor then goes to the last visible cell.
  if (SavedCursor.column <= devices::kColumns && SavedCursor.row <= devices::kRows)
    devices::GotoXY(SavedCursor.column, SavedCursor.row);
  else
    devices::GotoXY(devices::kColumns, devices::kRows);
  SavedCursor = CursorPosition{0, 0};
  devices::SetWindow(1, 1, devices::kColumns, devices::kRows);
}

}  // namespace textui
