// The terminal backend's one wait, and when a "key available?" poll may wait at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "devices/terminal/event_wait.h"

namespace {

using namespace devices::terminal;

struct Pipes : testing::Test {
  int input[2] = {-1, -1}, wake[2] = {-1, -1};
  void SetUp() override {
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(wake), 0);
  }
  void TearDown() override {
    for (int fd : {input[0], input[1], wake[0], wake[1]})
      if (fd >= 0) close(fd);
  }
};

TEST_F(Pipes, TellsInputFromWakeAndTimeout) {
  auto start = std::chrono::steady_clock::now();
  WaitResult r = WaitForEvents(input[0], wake[0], 30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  EXPECT_FALSE(r.input || r.woken || r.hangup);

  ASSERT_EQ(write(input[1], "k", 1), 1);
  r = WaitForEvents(input[0], wake[0], -1);
  EXPECT_TRUE(r.input);
  EXPECT_FALSE(r.woken);
  char c;
  ASSERT_EQ(read(input[0], &c, 1), 1);

  ASSERT_EQ(write(wake[1], "", 1), 1);
  r = WaitForEvents(input[0], wake[0], -1);
  EXPECT_TRUE(r.woken);
  EXPECT_FALSE(r.input);
}

TEST_F(Pipes, GoneTerminalIsAHangUpNotEndlessInput) {
  close(input[1]);
  input[1] = -1;
  WaitResult r = WaitForEvents(input[0], wake[0], -1);
  EXPECT_TRUE(r.hangup);
}

// After several empty polls in a row the poll waits without a limit of its own; never while
// input taken in earlier still waits to be handed out.
TEST(IdleCounter, WaitsOnlyAfterSeveralEmptyPollsInARowAndNothingHeld) {
  IdleCounter c;
  for (int i = 0; i < kEmptyPollsBeforeWaiting; ++i) {
    EXPECT_EQ(IdleTimeoutMs(c, false), 0) << "poll " << i;
    NoteEmptyPoll(c);
  }
  EXPECT_EQ(IdleTimeoutMs(c, false), -1);
  EXPECT_EQ(IdleTimeoutMs(c, true), 0);
  NoteEmptyPoll(c);
  EXPECT_EQ(IdleTimeoutMs(c, false), -1);
  NoteActivity(c);  // a key, a mouse report or a drawing
  EXPECT_EQ(IdleTimeoutMs(c, false), 0);
}

}  // namespace
