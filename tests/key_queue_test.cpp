/*
 * Checks the queue between the keyboard and the code that reads keys. PushKey puts a key in
 * directly, and KeyWaiting and NextKey also fetch what the keyboard holds. An entry is a character
 * with a scan code; NextKey hands it out as one byte, or as 0 and then the scan code if it is an
 * extended key. Tests use Preload for keys already in the keyboard buffer and Key for keys that
 * arrive during a Run.
 */
#include "textui/key_queue.h"

#include <gtest/gtest.h>

#include "devices/keyboard.h"
#include "tests/harness/harness.h"

namespace {

using namespace textui;

class KeyQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::StartUI(); }
};

TEST_F(KeyQueueTest, ExtendedKeyComesOutAsZeroThenItsScanCode) {
  harness::Preload({{0, harness::kDown}});
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(NextKey(), 0);
  // Half of the key has been read, and the scan code alone still counts as a waiting key.
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(NextKey(), harness::kDown);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(KeyQueueTest, PushedKeys) {
  PushKey(0, harness::kDown);
  // Enter has a character code, so its entry comes out as the single byte 13.
  PushKey(13, 0);
  EXPECT_EQ(NextKey(), 0);
  EXPECT_EQ(NextKey(), harness::kDown);
  EXPECT_EQ(NextKey(), 13);
  EXPECT_EQ(KeyQueue.count, 0);
  EXPECT_FALSE(KeyWaiting());
}

// The keyboard's poll may wait for input only while no key waits here: the keyboard is told
// whenever the queue fills or empties, however the keys came in and went out.
TEST_F(KeyQueueTest, TheKeyboardKnowsWhileKeysWaitHere) {
  EXPECT_FALSE(devices::KeysHeld());
  harness::Preload({{0, harness::kDown}, {'x', 0x2D}});
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(devices::KeysHeld());
  EXPECT_EQ(NextKey(), 0);
  EXPECT_TRUE(devices::KeysHeld());  // the scan code is still to come
  EXPECT_EQ(NextKey(), harness::kDown);
  EXPECT_TRUE(devices::KeysHeld());
  EXPECT_EQ(NextKey(), 'x');
  EXPECT_FALSE(devices::KeysHeld());
  PushKey(13, 0);
  EXPECT_TRUE(devices::KeysHeld());
  ClearKeys();
  EXPECT_FALSE(devices::KeysHeld());
}

TEST_F(KeyQueueTest, PushedKeysComeBeforeKeysNotYetPolled) {
  harness::Preload({{'a', 0x1E}});
  PushKey('p', 0);
  EXPECT_EQ(NextKey(), 'p');
  EXPECT_EQ(NextKey(), 'a');
}

// 255 is delivered like an extended key whose scan code is 0, so the reader must take two bytes
// for it.
TEST_F(KeyQueueTest, CharacterCode255ComesOutAsZeroThenZero) {
  harness::Preload({{255, 0}});
  EXPECT_EQ(NextKey(), 0);
  EXPECT_EQ(NextKey(), 0);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(KeyQueueTest, ClearKeysBetweenTheTwoBytesDropsThePendingScanCode) {
  harness::Preload({{0, harness::kUp}, {'x', 0x2D}});
  EXPECT_EQ(NextKey(), 0);
  ClearKeys();
  EXPECT_FALSE(KeyWaiting()) << "the keyboard buffer was drained too";
  // Had the old scan code survived ClearKeys, it would come out here in place of 'y'.
  harness::Key('y');
  auto r = harness::Run([] { EXPECT_EQ(NextKey(), 'y'); });
  EXPECT_FALSE(r.exhausted);
}

TEST_F(KeyQueueTest, NextKeyWaitsForAKey) {
  harness::Key('q');
  auto r = harness::Run([] { EXPECT_EQ(NextKey(), 'q'); });
  EXPECT_FALSE(r.exhausted);
  auto stuck = harness::RunUntilStuck([] { NextKey(); });
  EXPECT_TRUE(stuck.exhausted) << "an empty script never hangs";
}

TEST_F(KeyQueueTest, The256thEntryIsDropped) {
  // This entry and the 254 letters make 255, the most the queue holds, so the '!' finds no room.
  PushKey(0, harness::kDown);
  for (int i = 0; i < 254; ++i) PushKey(static_cast<std::uint8_t>('a' + i % 26), 0);
  PushKey('!', 0);  // the 256th
  EXPECT_EQ(KeyQueue.count, 255);
  EXPECT_EQ(NextKey(), 0);
  // With its scan code pending the head entry still counts: the queue is still full.
  harness::Preload({{'z', 0}});
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(KeyQueue.count, 255);
  // The scan code frees the head entry. After it come the 254 letters, and neither '!' nor 'z'.
  EXPECT_EQ(NextKey(), harness::kDown);
  for (int i = 0; i < 254; ++i) ASSERT_EQ(NextKey(), 'a' + i % 26) << i;
  EXPECT_FALSE(KeyWaiting());
}

// An extended key is dropped as one entry, so no lone 0 or scan code is left behind. Keys fetched
// while the queue is full are lost: once the 255 are read, nothing waits in the keyboard buffer
// either.
TEST_F(KeyQueueTest, FullQueueDropsTypedKeysWhole) {
  for (int i = 0; i < 255; ++i) PushKey('k', 0);
  harness::Preload({{0, harness::kLeft}, {'m', 0}});
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(KeyQueue.count, 255);
  for (int i = 0; i < 255; ++i) EXPECT_EQ(NextKey(), 'k');
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(KeyQueueTest, StartUpEmptiesTheQueueButNotTheKeyboardBuffer) {
  PushKey('a', 0);
  harness::Preload({{'b', 0}});
  EmptyKeyQueue();
  EXPECT_EQ(KeyQueue.count, 0);
  EXPECT_EQ(NextKey(), 'b');
}

}  // namespace
