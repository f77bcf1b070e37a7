#include <gtest/gtest.h>

#include <string>

#include "msgbase/squish/squish_message_base.h"
#include "msgbase/squish/squish_test_fixture.h"
#include "support/file_access.h"
#include "tests/testkit/child_process.h"

using support::LockRange;
using support::UnlockRange;

namespace msgbase {

namespace {

using namespace sqtest;

class SquishLockTest : public SquishTest {
 protected:
  // Another node: a child process that locks byte 0 of the data file, says
  // 'L', and holds the lock until the parent says 'R'.
  std::unique_ptr<testkit::ChildProcess> HoldLockInChild() {
    const std::string sqd = Sqd();
    auto child = std::make_unique<testkit::ChildProcess>([sqd](testkit::ChildProcess& self) {
      support::BinaryFile file;
      support::FileOpenMode = 0x42;
      if (!support::AssignFileName(file, sqd) || !support::OpenFileRetry(file, 1)) return 1;
      if (LockRange(file, 0, 1) != 0) return 2;
      self.SendToParent('L');
      self.ReadFromParent();
      return UnlockRange(file, 0, 1) == 0 ? 0 : 3;
    });
    EXPECT_TRUE(child->started());
    EXPECT_EQ(child->ReadFromChild(), 'L');
    return child;
  }

  int delays_ = 0;
};

TEST_F(SquishLockTest, ASaveWhileAnotherNodeHoldsTheLockAnswers5AndWritesNothing) {
  auto base = Create(200, 10);
  ASSERT_EQ(Post(*base, "Before"), 0);
  const std::string sqd = ReadSqd();
  const std::string sqi = ReadSqi();
  dos::SetDelayForTests([this](uint32_t ms) {
    EXPECT_EQ(ms, support::LockRetryDelayMs);
    ++delays_;
  });
  auto child = HoldLockInChild();

  EXPECT_EQ(Post(*base, "Refused"), kSquishLockFailed);
  EXPECT_EQ(delays_, support::FileRetryCount);  // 150 tries, a pause after each refusal
  EXPECT_FALSE(base->locked());
  EXPECT_EQ(ReadSqd(), sqd);
  EXPECT_EQ(ReadSqi(), sqi);

  // Deleting and rewriting do nothing without the lock either.
  base->SeekFrom(1);
  base->ReadHeader();
  base->SetReceivedFlag(true);
  base->RewriteHeader();
  base->DeleteMessage();
  EXPECT_EQ(ReadSqd(), sqd);
  EXPECT_EQ(ReadSqi(), sqi);

  child->SendToChild('R');
  EXPECT_EQ(child->Wait(), 0);
  EXPECT_EQ(Post(*base, "After"), 0);
  EXPECT_EQ(Get32(ReadSqd(), kNumMsg), 2u);
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishLockTest, LockBaseAnswersFalseButStillRereadsHeaderAndIndex) {
  auto base = Create();
  auto other = Open();
  ASSERT_EQ(Post(*other, "Written by the other node"), 0);
  auto child = HoldLockInChild();
  EXPECT_FALSE(base->LockBase());
  EXPECT_EQ(base->base_header().num_msg, 1);
  base->SeekFrom(1);
  base->ReadHeader();
  EXPECT_EQ(base->GetSubjectText(), "Written by the other node");
  child->SendToChild('R');
  EXPECT_EQ(child->Wait(), 0);
}

// Under the lock the base works on what the other node last wrote: header
// and index are read again, and both go back before the lock is let go.
TEST_F(SquishLockTest, EachSaveWorksOnWhatOtherNodesLastWrote) {
  auto a = Create(3, 0);
  auto b = Open();
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    SquishMessageBase& node = (i % 2) ? *a : *b;
    ASSERT_EQ(Post(node, "Message " + std::to_string(i)), 0);
    EXPECT_FALSE(node.locked());
    EXPECT_TRUE(Consistent());
  }
  std::vector<RawEntry> index = IndexOf(ReadSqi());
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[0].umsgid, 4);
  EXPECT_EQ(index[2].umsgid, 6);
  EXPECT_EQ(Get32(ReadSqd(), kUid), 7u);
}

TEST_F(SquishLockTest, TheLockIsByteZeroOfTheDataFile) {
  auto base = Create();
  ASSERT_TRUE(base->LockBase());
  EXPECT_TRUE(base->LockBase());  // held already
  support::BinaryFile probe;
  support::FileOpenMode = 0x42;
  ASSERT_TRUE(support::AssignFileName(probe, Sqd()));
  ASSERT_TRUE(support::OpenFileRetry(probe, 1));
  EXPECT_EQ(LockRange(probe, 0, 1), 33);
  EXPECT_EQ(LockRange(probe, 1, 1), 0);
  EXPECT_EQ(UnlockRange(probe, 1, 1), 0);
  EXPECT_TRUE(base->UnlockBase());
  EXPECT_EQ(LockRange(probe, 0, 1), 0);
  EXPECT_EQ(UnlockRange(probe, 0, 1), 0);
  EXPECT_EQ(support::CloseBinaryFile(probe), 0);
}

}  // namespace

}  // namespace msgbase
