#include "textui/prompts.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "devices/console.h"
#include "devices/io_status.h"
#include "textui/answers.h"
#include "textui/key_queue.h"
#include "textui/menu_loop.h"
#include "textui/menus.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace textui {

namespace {

constexpr auto kOkayHint =
    "Drücken Sie <ENTER> oder <O> oder klicken Sie \"Okay\" mit der Maus an."_cp;
constexpr std::int16_t kOkayValue = 1;

}  // namespace

void WaitForOkay(std::uint8_t col, std::uint8_t row) {
  // A failure left unread would silence the console, and the button would not be drawn.
  devices::IOResult();
  // Reached through F1 while another prompt waits on the same button: showing it again would
  // overwrite what that prompt's button covers, and hiding it would mark it gone, so the
  // record is kept and put back for the prompt underneath.
  Menu* button = FindMenu(OkMenuId);
  std::optional<Menu> underneath;
  if (button && button->shown) underneath = *button;
  PushStatus(kOkayHint);
  std::int16_t chosen;
  do {
    ShowMenu(OkMenuId, col, row, false);
    chosen = SelectFromMenu(OkMenuId);
    HideMenu(OkMenuId);
    ClearKeys();
  } while (chosen != kOkayValue);
  PopStatus();
  if (underneath) {
    underneath->next = button->next;
    underneath->items = button->items;
    *button = *underneath;
  }
}

void MessageBox(const devices::String& line1, const devices::String& line2,
                const devices::String& line3) {
  devices::Text<60> lines[3] = {line1, line2, line3};
  int width = 0;
  for (const auto& line : lines) width = std::max(width, static_cast<int>(line.size()));
  const int x1 = (devices::kColumns - (width + 16)) / 2;
  const int x2 = x1 + width + 16;

  bool shadow = ShadowFlag;
  ShadowFlag = true;
  OpenWindowInColours(kMessageWindowId, static_cast<std::uint8_t>(x1), 10,
                      static_cast<std::uint8_t>(x2), 16, kDoubleFrame, MessageFore, MessageBack);
  // A box opened from the help inside another box has the same id: each closes its own.
  const SavedScreen* window = NewestWindow();

  devices::TextColor(MessageFore);
  devices::TextBackground(MessageBack);
  if (lines[1].empty() && lines[2].empty()) std::swap(lines[0], lines[1]);
  for (int i = 0; i < 3; ++i)
    WriteAt(static_cast<std::uint8_t>(x1 + 2), static_cast<std::uint8_t>(12 + i), lines[i]);

  // With answers in force a message box may still be for a person (a diskette to insert).
  int person = Answers.messageBoxWaits ? 1 : 0;
  Answers.personWaits += person;
  WaitForOkay(static_cast<std::uint8_t>(x1 + width + 6), 12);
  Answers.personWaits -= person;
  CloseThisWindow(window);
  ShadowFlag = shadow;
}

}  // namespace textui
