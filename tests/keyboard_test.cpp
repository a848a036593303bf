// The keyboard service's buffer, which the backend fills with all the keys one poll brought.
#include "devices/keyboard.h"

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

using namespace devices;

// A terminal hands over pasted text in one read, so one poll delivers every key of it: far
// more than the firmware's 15 are kept, in order, none dropped.
TEST(KeyboardTest, APasteDeliveredInOnePollIsKeptWhole) {
  harness::Boot();
  const int kPasted = 200;
  for (int i = 0; i < kPasted; ++i) DeliverKey({static_cast<std::uint8_t>('a' + i % 26), 0x1E});
  for (int i = 0; i < kPasted; ++i) {
    ASSERT_TRUE(KeyPressed()) << "key " << i;
    EXPECT_EQ(ReadKey(), 'a' + i % 26) << "key " << i;
  }
  EXPECT_FALSE(KeyPressed());
}

}  // namespace
