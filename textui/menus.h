// Menus: vertical lists of items in a frame, used as rows of buttons.
#pragma once

#include <cstdint>

#include "devices/console.h"
#include "devices/text.h"
#include "textui/windows.h"  // FrameStyle

namespace textui {

struct MenuItem {
  std::int16_t value = 0;
  devices::Text<30> text;
  std::uint8_t hotkey = 0;     // upper-cased; 0 = none
  std::uint8_t hotkeyPos = 0;  // 1-based; 0 = none
  MenuItem* next = nullptr;
};

inline constexpr int kSavedColumns = 34;
inline constexpr int kSavedRows = 23;

struct Menu {
  std::int16_t id = 0;
  std::uint8_t backColour = 0, frameColour = 0, textColour = 0;
  std::uint8_t barBackColour = 0, barTextColour = 0, hotkeyColour = 0;
  std::uint8_t style = 1;
  std::uint8_t col = 0, row = 0;
  std::uint8_t width = 0;
  int itemCount = 0;  // wider than a byte, so that a 256th item does not make it 0
  std::uint8_t selection = 1;
  bool shown = false;
  bool closeBox = false;
  devices::ScreenCell saved[kSavedColumns][kSavedRows]{};  // column by column
  Menu* next = nullptr;
  MenuItem* items = nullptr;
};

inline constexpr std::int16_t OkMenuId = -2;
inline constexpr std::int16_t YesNoMenuId = -4;

extern Menu* MenuList;

// An empty menu at the end of MenuList in the scheme's menu colours; the style is clamped to
// 1..3. Nothing when the heap has no room left after MemoryGuard.
void CreateMenu(std::int16_t id, FrameStyle style);
// Appends an item (text cut to 30 characters); the character at hotkeyPos (1-based, before
// the text's last character) becomes its hotkey. Nothing for an unknown menu.
void AddMenuItem(std::int16_t menuId, std::int16_t value, const devices::String& text,
                 std::uint8_t hotkeyPos);
// Draws the menu with its frame's top-left at col, row and a shadow, saving what it covers;
// the bar is RunMenu's. A menu without items is not shown.
void ShowMenu(std::int16_t menuId, std::uint8_t col, std::uint8_t row, bool closeBox);
// Puts back what the shown menu covered.
void HideMenu(std::int16_t menuId);
// Frees every menu and item; MenuList is empty afterwards.
void DisposeMenus();

// The first menu with the id, or null.
Menu* FindMenu(std::int16_t id);
// Item number n (from 1) of a menu, or null.
MenuItem* MenuItemAt(const Menu& menu, int n);

// Start-up action: the built-in Okay and Nein/Ja menus.
void InitMenus();

// What `saved` can hold: 20 item rows (plus frame and shadow) of up to 30 characters.
inline constexpr int kMaxShownItems = kSavedRows - 3;
inline constexpr int kMaxShownWidth = kSavedColumns - 4;

// Items a shown menu offers: the first 20 at most; the rest are neither drawn nor chosen.
int ShownItems(const Menu& menu);
// Width of the item texts as drawn (at most 30).
int ShownWidth(const Menu& menu);
using devices::OnScreen;

}  // namespace textui
