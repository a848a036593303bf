/*
 * Exercises the mouse routines and the simulated driver below them, partly through calls such as
 * MouseReset and MouseState and partly through raw register calls. Tests boot a machine, usually
 * reset the mouse, deliver reports in character cells and read them back as pixels. Reports wait
 * in a queue and reads consume them in order, so a press followed quickly by a release is still
 * seen.
 */
#include "devices/mouse.h"

#include <gtest/gtest.h>

#include "devices/mouse_driver.h"
#include "tests/harness/harness.h"

namespace {

using namespace devices;

TEST(MouseTest, ResetFindsTheDriverWithTheCursorHiddenAndThePointerCentred) {
  harness::Boot();
  EXPECT_FALSE(MousePresent);
  EXPECT_EQ(MouseReset(), 2);
  EXPECT_TRUE(MousePresent);
  EXPECT_FALSE(MouseVisible);
  EXPECT_FALSE(PointerState().visible);
  std::int16_t x = -1, y = -1;
  // The odd starting values show that MouseState really writes its results.
  std::uint8_t buttons = 9;
  MouseState(x, y, buttons);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 96);
  EXPECT_EQ(buttons, 0);
}

TEST(MouseTest, ShowAndHideCanBeRepeatedWithoutEffect) {
  harness::Boot();
  MouseReset();
  MouseHide();  // not shown: no driver call, else the next show would not show
  MouseShow();
  EXPECT_TRUE(PointerState().visible);
  MouseShow();
  MouseHide();
  EXPECT_FALSE(PointerState().visible) << "one hide hides after two shows";
  MouseShow();
  EXPECT_TRUE(PointerState().visible);
}

TEST(MouseTest, DriverCounterRules) {
  harness::Boot();
  // The driver keeps a hide counter, and the pointer is visible at 0. A reset sets it to 1,
  // function 2 adds one and function 1 takes one off.
  MouseRegisters r;
  r.ax = 0;
  MouseInterrupt(r);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  r.ax = 2;
  MouseInterrupt(r);  // counter 2
  r.ax = 1;
  MouseInterrupt(r);  // counter 1
  EXPECT_FALSE(PointerState().visible);
  // Register ax still holds 1, so these are two more show calls. Because the counter stops at 0,
  // the single hide afterwards is enough.
  MouseInterrupt(r);  // counter 0
  MouseInterrupt(r);  // stays 0
  EXPECT_TRUE(PointerState().visible);
  r.ax = 2;
  MouseInterrupt(r);
  EXPECT_FALSE(PointerState().visible);
}

// A pixel position is the cell less one, times 8: column 80 gives 632 and row 25 gives 192.
TEST(MouseTest, PositionsArePixelsOfEightPerCellAndEveryReportIsSeen) {
  harness::Boot();
  MouseReset();
  DeliverMouse(80, 25, 1);
  DeliverMouse(1, 1, 3);
  DeliverMouse(1, 1, 0);
  std::int16_t x, y;
  std::uint8_t b;
  MouseState(x, y, b);
  EXPECT_EQ(x, 632);
  EXPECT_EQ(y, 192);
  EXPECT_EQ(b, 1);
  MouseState(x, y, b);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(b, 3) << "both buttons";
  EXPECT_FALSE(MouseButtonDown()) << "the release is the next report";
}

TEST(MouseTest, WithoutADriverEverythingIsHarmless) {
  harness::Boot({.mouseButtons = 0});
  EXPECT_EQ(MouseReset(), 0);
  EXPECT_FALSE(MousePresent);
  MouseShow();
  EXPECT_FALSE(MouseVisible);
  // Without a driver the position variables keep their values while the buttons are set to 0.
  std::int16_t x = 17, y = 23;
  std::uint8_t b = 5;
  MouseState(x, y, b);
  EXPECT_EQ(x, 17);
  EXPECT_EQ(y, 23);
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(MouseButtonDown());
  // Must return at once, as no release can arrive.
  MouseWaitRelease();
}

// The movement with the button still held must not end the wait; the report with no buttons does.
TEST(MouseTest, WaitReleaseWaitsForTheButtonToComeUp) {
  harness::Boot();
  MouseReset();
  DeliverMouse(5, 5, 1);
  harness::Mouse(6, 5, 1);
  harness::Mouse(6, 5, 0);
  auto r = harness::Run([] { MouseWaitRelease(); });
  EXPECT_FALSE(r.ended);
  EXPECT_FALSE(MouseButtonDown());
}

// The button is not released here, so the wait can end just through the break, which stops the
// program with status 255.
TEST(MouseTest, CtrlBreakEndsTheWaitForARelease) {
  harness::Boot();
  MouseReset();
  DeliverMouse(5, 5, 1);
  harness::Mouse(6, 5, 1);
  harness::CtrlBreak();
  auto r = harness::Run([] { MouseWaitRelease(); });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
}

// The release is queued behind the press instead of replacing it, and it carries the press's
// position: cell 5, 7 becomes pixels 32 and 48.
TEST(MouseTest, AMissedReleaseCanBeGivenBack) {
  harness::Boot();
  MouseReset();
  ReleaseMouseButtons();  // nothing held: nothing queued
  MouseRegisters regs;
  regs.ax = 3;
  MouseInterrupt(regs);
  EXPECT_EQ(regs.bx, 0);
  DeliverMouse(5, 7, 1);
  ReleaseMouseButtons();
  MouseInterrupt(regs);
  EXPECT_EQ(regs.bx, 1) << "the press is still seen";
  regs.ax = 3;
  MouseInterrupt(regs);
  EXPECT_EQ(regs.bx, 0);
  EXPECT_EQ(regs.cx, 4 * 8);
  EXPECT_EQ(regs.dx, 6 * 8);
  EXPECT_FALSE(MouseButtonDown());
}

}  // namespace
