#include "devices/process.h"

#include <gtest/gtest.h>

#include "devices/backend.h"
#include "devices/console.h"
#include "devices/keyboard.h"
#include "tests/harness/harness.h"

namespace {

// A start-up that never chose a backend is a programming error: it must stop at once and say
// so, not run on some console nobody sees.
TEST(ProcessDeathTest, NoBackendInUseStopsLoudly) {
  harness::Boot();
  EXPECT_DEATH(
      {
        devices::UseBackend(nullptr);
        devices::KeyPressed();
      },
      "no backend in use");
  EXPECT_DEATH(
      {
        devices::UseBackend(nullptr);
        devices::Write(std::string_view("x"));
      },
      "no backend in use");
}

}  // namespace
