/*
 * Checks that a newly started program finds nothing of the one that ran before it in the same
 * process. A helper first leaves traces in the device and text modules. One test then boots a
 * machine and inspects the bare state before the text interface starts; the other goes on through
 * that start-up and checks which cells the screen pointer refers to.
 */
#include "textui/restart.h"

#include <gtest/gtest.h>

#include "devices/console.h"
#include "devices/drives.h"
#include "devices/files.h"
#include "devices/heap.h"
#include "devices/io_status.h"
#include "devices/keyboard.h"
#include "devices/mouse.h"
#include "tests/harness/harness.h"
#include "textui/help_viewer.h"
#include "textui/key_queue.h"
#include "textui/menus.h"
#include "textui/screen.h"
#include "textui/text_output.h"
#include "textui/windows.h"

namespace {

// A program that ran on a monochrome adapter and left something behind in every module.
void LeaveEverythingBehind() {
  // The values differ from those expected after the reset: three mouse buttons against two, file
  // mode 0 against 2, drive 3 against 0. One key waits in the text library's queue and another in
  // the keyboard's, so both have to be emptied. The help topic is static because the pointer to it
  // is still held after this function returns.
  auto& backend = harness::StartUI({.hercules = true, .mouseButtons = 3, .heap = 50000});
  textui::ShadowFlag = true;
  textui::OpenWindow(7, 10, 5, 30, 10, textui::kDoubleFrame);
  textui::PushStatus(devices::String("alt"));
  textui::PushKey('q', 0x10);
  static const std::uint16_t topic = 4;
  textui::HelpTopic = &topic;
  textui::HelpBusy = true;
  textui::HelpFileName = devices::Text<79>("ANDERS");
  textui::ParkCursor();
  devices::FileMode = 0;
  devices::DeliverKey({'k', 0x25});
  devices::Drives.current = 3;
  devices::Write(std::string_view("\a"));
  EXPECT_EQ(backend.beeps, 1);
  devices::SetIOStatus(devices::kFileNotFound);
}

TEST(ResetProgram, LeavesNothingOfTheLastProgram) {
  LeaveEverythingBehind();
  // Held by the last program and never given back: the new one does not pay for it.
  void* leftOver = devices::GetMem(1000);
  auto& backend = harness::Boot();

  // Measured while leftOver is still held, which is why that block is freed only after the checks.
  EXPECT_EQ(devices::MaxAvail(), devices::kDefaultHeapBudget);
  EXPECT_EQ(backend.beeps, 0);
  EXPECT_FALSE(backend.hercules);
  EXPECT_EQ(backend.mouseButtons, 2);
  EXPECT_EQ(textui::MenuList, nullptr);
  EXPECT_EQ(textui::WindowStack, nullptr);
  EXPECT_EQ(textui::StatusStack, nullptr);
  EXPECT_FALSE(textui::ShadowFlag);
  EXPECT_EQ(textui::KeyQueue.count, 0);
  EXPECT_EQ(textui::HelpTopic, nullptr);
  EXPECT_FALSE(textui::HelpBusy);
  EXPECT_EQ(textui::HelpFileName, devices::Text<79>("HELP"));
  EXPECT_EQ(textui::SavedCursor.column, 0);
  EXPECT_EQ(textui::VideoSegment, devices::kColourSegment);
  EXPECT_EQ(textui::MenuBarBack, 2);  // the colour scheme's green bar
  EXPECT_EQ(textui::Screen(), devices::VideoBuffer(devices::kColourSegment));
  EXPECT_EQ(devices::FileMode, 2);
  EXPECT_FALSE(devices::IOStatusPending());
  EXPECT_FALSE(devices::KeyPressed());
  EXPECT_EQ(devices::Drives.current, 0);
  EXPECT_FALSE(devices::MousePresent);
  EXPECT_EQ(devices::Console.windowRight, 80);
  EXPECT_EQ(devices::Console.cursorColumn, 1);

  devices::FreeMem(leftOver, 1000);
}

// The library's start-up after a reset draws on the adapter the new machine has.
TEST(ResetProgram, ThenInitTextUIUsesTheNewAdapter) {
  // Goes from monochrome to colour and back. Each time Screen() must be the console's own cells,
  // whereas after a bare Boot it is the colour segment's buffer.
  LeaveEverythingBehind();
  harness::StartUI();
  EXPECT_EQ(textui::Screen(), devices::Console.cells.data());
  EXPECT_EQ(harness::Row(2), harness::Desk(80));
  harness::StartUI({.hercules = true});
  EXPECT_EQ(textui::VideoSegment, devices::kMonoSegment);
  EXPECT_EQ(textui::Screen(), devices::Console.cells.data());
}

}  // namespace
