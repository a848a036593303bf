// The hashing thread beside the copy: stretches of a file hashed in order with bytes at hand,
// at most a stretch or two behind the caller, and no signal handled on it.
#include "devices/hashing.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "devices/files.h"
#include "devices/io_status.h"
#include "tests/harness/harness.h"
#include "tests/installer_scenario.h"

namespace {

constexpr std::size_t kStretch = 2 << 20, kStretches = 16;

class HashingTest : public ::testing::Test {
 protected:
  harness::TempDir dir;
  std::string bytes = scenario::Content(7, kStretches* kStretch);
  devices::File file;
  void SetUp() override {
    harness::Boot();
    harness::WriteFile(dir / "DATA", bytes);
    harness::MapDrives("C=" + dir.path.string(), "", (dir / "DATA").string(), dir.path.string());
    devices::FileMode = 2;
    devices::OpenFile(file, "C:\\DATA"_cp, 1);
    ASSERT_EQ(devices::IOResult(), 0);
  }
  static devices::Hash128 HashOf(const std::string& s) {
    devices::StartHash();
    devices::HashBytes(s.data(), s.size());
    return devices::FinishHash();
  }
};

// Bytes at hand follow the stretches queued before them: HashBytes waits for the thread.
TEST_F(HashingTest, BytesAtHandComeAfterTheStretchesBeforeThem) {
  devices::Hash128 expected = HashOf(bytes + "the tail");
  devices::StartHash();
  devices::HashFileBytes(file, 0, bytes.size());
  devices::HashBytes("the tail", 8);
  EXPECT_TRUE(devices::FinishHash() == expected);
}

// Once a stretch is queued, all but the two before it are hashed: bytes changed there later
// no longer count, so the hash is of what the file held when the copy was there.
TEST_F(HashingTest, TheThreadIsAtMostTwoStretchesBehind) {
  devices::Hash128 expected = HashOf(bytes);
  devices::StartHash();
  for (std::size_t i = 0; i < kStretches; ++i) devices::HashFileBytes(file, i * kStretch, kStretch);
  // All but the last three are hashed by now (one queued, one being hashed); a thread far
  // behind would still have to read this one.
  std::string other(kStretch, 'x');
  ASSERT_EQ(pwrite(file.descriptor, other.data(), other.size(), (kStretches - 4) * kStretch),
            static_cast<ssize_t>(other.size()));
  EXPECT_TRUE(devices::FinishHash() == expected) << "the thread fell behind the queue's limit";
}

// A signal sent to the process while the thread hashes is handled on the main thread, even
// while the main thread blocks it (in a child, whose thread is made with this test's mask).
pid_t mainThread = 0;
volatile sig_atomic_t handledOn = 0;
void Handler(int) {
  handledOn = static_cast<sig_atomic_t>(syscall(SYS_gettid));
}

TEST_F(HashingTest, NoSignalIsHandledOnTheHashingThread) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    mainThread = static_cast<pid_t>(syscall(SYS_gettid));
    struct sigaction sa {};
    sa.sa_handler = Handler;
    sigaction(SIGUSR1, &sa, nullptr);
    // The thread starts while SIGUSR1 is open here.
    devices::StartHash();
    devices::HashFileBytes(file, 0, 1);
    devices::FinishHash();
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
    devices::StartHash();
    for (std::size_t i = 0; i < kStretches; ++i) {
      devices::HashFileBytes(file, i * kStretch, kStretch);
      if (i == 3) kill(getpid(), SIGUSR1);
    }
    devices::FinishHash();
    bool early = handledOn != 0;
    pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
    _exit(early ? 2 : handledOn == mainThread ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: handled on the hashing thread while hashing";
}

}  // namespace
