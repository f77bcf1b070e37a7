/*
 * Checks how NodeLock::Take answers when a node is free, held or the file calls fail, on a lock
 * file in a temporary directory. The wait between retries is replaced by a recorder, so delays_
 * shows how often Take waited without spending the time. Hook and faults are set through free
 * functions and would outlive a test, so the destructor resets both.
 */
#include "app/node_lock.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/file_faults.h"
#include "tests/testkit/temp_dir.h"

namespace app {

namespace {

class NodeLockTest : public ::testing::Test {
 protected:
  NodeLockTest() {
    // The hook captures this, so it must be replaced before delays_ is destroyed.
    dos::SetDelayForTests([this](uint32_t ms) { delays_.push_back(ms); });
  }
  ~NodeLockTest() override {
    dos::SetDelayForTests({});
    dos::ClearFaults();
  }

  std::string LockFile() const { return dir_ / "RVQUIL.LCK"; }

  testkit::TempDir dir_;
  std::vector<uint32_t> delays_;
};

TEST_F(NodeLockTest, OneHolderPerNodeAfterTheLockRetries) {
  NodeLock first, again, other, extreme;
  ASSERT_EQ(first.Take(LockFile(), 1), NodeLockAnswer::kHeld);
  EXPECT_TRUE(testkit::HostFileExists(dir_ / "rvquil.lck"));  // made on the way
  EXPECT_TRUE(delays_.empty());
  // Two handles conflict even inside one process, as two runs do.
  EXPECT_EQ(again.Take(LockFile(), 1), NodeLockAnswer::kBusy);
  // 150 waits of 100 ms are the 15 seconds a run waits for a busy node.
  EXPECT_EQ(delays_, std::vector<uint32_t>(150, 100));
  EXPECT_EQ(other.Take(LockFile(), 2), NodeLockAnswer::kHeld);
  // The lowest node locks byte -32768 + 32768 = 0.
  EXPECT_EQ(extreme.Take(LockFile(), -32768), NodeLockAnswer::kHeld);
  first.Release();
  EXPECT_EQ(again.Take(LockFile(), 1), NodeLockAnswer::kHeld);
  EXPECT_EQ(testkit::ReadHostFile(dir_ / "rvquil.lck"), "");  // only ever locked
}

TEST_F(NodeLockTest, NoLocksAndNoFileAreToldApart) {
  NodeLock lock;
  // The kernel out of locks, or a file system that has none.
  dos::ArmFault({dos::FileCall::kLock, "RVQUIL.LCK", 1, 36, false});
  EXPECT_EQ(lock.Take(LockFile(), 1), NodeLockAnswer::kNoLocks);
  // This failure is answered at once, without a single retry.
  EXPECT_TRUE(delays_.empty());
  dos::ClearFaults();
  EXPECT_EQ(lock.Take(LockFile(), 1), NodeLockAnswer::kHeld);
  lock.Release();
  dos::ArmFault({dos::FileCall::kOpen, "RVQUIL.LCK", 1, 5, true});
  EXPECT_EQ(lock.Take(LockFile(), 1), NodeLockAnswer::kNoLockFile);
  EXPECT_EQ(lock.Take(dir_ / "missing/RVQUIL.LCK", 1), NodeLockAnswer::kNoLockFile);
}

}  // namespace

}  // namespace app
