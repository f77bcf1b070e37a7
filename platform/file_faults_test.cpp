/*
 * Runs the file layer on files in a temporary directory with fault rules armed, and checks the
 * codes the calls answer as well as what is left on disk. A rule counts matching calls from the
 * moment it is armed, so the order of arming and calling decides which call is hit. Rules and
 * counters are process-wide: the fixture clears the rules around each test, and the statistics
 * test resets its counters itself.
 */
#include "platform/file_faults.h"

#include <gtest/gtest.h>

#include "platform/dos_file.h"
#include "platform/dos_test_dir.h"

namespace dos {

namespace {

class FaultTest : public dos_test::DosDirTest {
 protected:
  dos::Handle Create(const std::string& name) {
    dos::Handle h = dos::kNoHandle;
    EXPECT_EQ(dos::CreateFile(name, h), 0);
    return h;
  }
};

TEST_F(FaultTest, FailsOnlyTheNthMatchingCall) {
  // Due at the third write to a .jhr file. Were the write to USERS.JDT counted too, the write of 2
  // would fail instead of the write of 3; the write of 4 passes because the rule is not
  // persistent.
  dos::ArmFault({dos::FileCall::kWrite, "*.jhr", 3, 101, false});
  dos::Handle jhr = Create("C:\\USERS.JHR");
  dos::Handle jdt = Create("C:\\USERS.JDT");
  EXPECT_EQ(dos::WriteFile(jhr, "1", 1), 0);
  EXPECT_EQ(dos::WriteFile(jdt, "x", 1), 0);  // does not match: not counted
  EXPECT_EQ(dos::WriteFile(jhr, "2", 1), 0);
  EXPECT_EQ(dos::WriteFile(jhr, "3", 1), 101);
  EXPECT_EQ(dos::WriteFile(jhr, "4", 1), 0);
  EXPECT_EQ(dos::FaultsFired(), 1);
  EXPECT_EQ(dos::CloseFile(jhr), 0);
  EXPECT_EQ(dos::CloseFile(jdt), 0);
  EXPECT_EQ(Get("users.jhr"), "124");  // the failed write wrote nothing
}

TEST_F(FaultTest, PersistentRulesAndEveryKind) {
  Put("base.sqd", "0123456789");
  struct Case {
    dos::FileCall call;
    uint16_t code;
  } cases[] = {
      {dos::FileCall::kOpen, 5},    {dos::FileCall::kRead, 100},   {dos::FileCall::kWrite, 101},
      {dos::FileCall::kSeek, 25},   {dos::FileCall::kTruncate, 5}, {dos::FileCall::kLock, 33},
      {dos::FileCall::kClose, 101}, {dos::FileCall::kRename, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    dos::ClearFaults();
    // Due from the second matching call on, so a kind called once a round passes in round 0 and
    // fails in rounds 1 and 2. Lock and unlock count as one kind: the unlock of round 0 already
    // fails, which makes five failures in three rounds.
    dos::ArmFault({c.call, "BASE.SQD", 2, c.code, true});
    int failed = 0;
    for (int round = 0; round < 3; ++round) {
      dos::Handle h = dos::kNoHandle;
      uint16_t open = dos::OpenFile("C:\\base.SQD", 0x42, h);
      if (open != 0) {
        EXPECT_EQ(open, c.code);
        ++failed;
        continue;
      }
      char buf[4];
      uint32_t got = 0, pos = 0;
      // A braced list is evaluated from left to right, so the close comes after the calls that
      // need the handle.
      uint16_t codes[] = {
          dos::ReadFile(h, buf, 4, got),
          dos::WriteFile(h, "ab", 2),
          dos::SeekFile(h, 0, dos::Origin::kStart, pos),
          dos::TruncateFile(h, 10),
          dos::LockRegion(h, 0, 1),
          dos::UnlockRegion(h, 0, 1),
          dos::CloseFile(h),
      };
      for (uint16_t code : codes) {
        if (code != 0) {
          EXPECT_EQ(code, c.code);
          ++failed;
        }
      }
      uint16_t there = dos::RenameFile("C:\\BASE.SQD", "C:\\MOVED.SQD");
      // The way back is tried only when the file was moved. Both renames match the rule, the first
      // by its old name and the second by its new one, so a rename rule fails the second.
      uint16_t back = there == 0 ? dos::RenameFile("C:\\MOVED.SQD", "C:\\BASE.SQD") : 0;
      for (uint16_t code : {there, back}) {
        if (code != 0) {
          EXPECT_EQ(code, c.code);
          ++failed;
        }
      }
      // Another round would open a name that is no longer there and meet a code the rule did not
      // give.
      if (there == 0 && back != 0) break;  // left as moved.sqd
    }
    EXPECT_GE(failed, 1);
    // Equal counts show that each failure the rule made reached the caller and that no call failed
    // for another reason.
    EXPECT_EQ(dos::FaultsFired(), failed);
  }
}

TEST_F(FaultTest, FailedCloseStillReleasesTheHandleAndItsLocks) {
  dos::Handle a = Create("C:\\LOCKED.DAT");
  ASSERT_EQ(dos::LockRegion(a, 0, 1), 0);
  dos::ArmFault({dos::FileCall::kClose, "locked.*", 1, 101, false});
  EXPECT_EQ(dos::CloseFile(a), 101);
  // The rule was spent on the first close, so this 6 comes from the released handle.
  EXPECT_EQ(dos::CloseFile(a), 6);
  dos::Handle b = dos::kNoHandle;
  ASSERT_EQ(dos::OpenFile("C:\\LOCKED.DAT", 0x42, b), 0);
  EXPECT_EQ(dos::LockRegion(b, 0, 1), 0);
  EXPECT_EQ(dos::CloseFile(b), 0);
}

TEST_F(FaultTest, RenameMatchesEitherNameAndLeavesTheFile) {
  Dir("base");
  Put("base/12345678", "compose");
  // The old name 12345678 does not match the pattern, so the rule can be met only through the new
  // name. It is due once, and the same rename then succeeds.
  dos::ArmFault({dos::FileCall::kRename, "*.MSG", 1, 5, false});
  EXPECT_EQ(dos::RenameFile("C:\\BASE\\12345678", "C:\\BASE\\1.MSG"), 5);
  EXPECT_EQ(List("base"), std::vector<std::string>{"12345678"});
  EXPECT_EQ(dos::RenameFile("C:\\BASE\\12345678", "C:\\BASE\\1.MSG"), 0);
  EXPECT_EQ(dos::FaultsFired(), 1);
  dos::ClearFaults();
  EXPECT_EQ(dos::FaultsFired(), 0);
}

TEST_F(FaultTest, ARenameMadeAnywayIsDoneAndStillRefused) {
  Dir("base");
  Put("base/12345678", "compose");
  dos::ArmFault({dos::FileCall::kRename, "*.MSG", 1, 5, false, true});
  EXPECT_EQ(dos::RenameFile("C:\\BASE\\12345678", "C:\\BASE\\1.MSG"), 5);
  EXPECT_EQ(List("base"), std::vector<std::string>{"1.msg"});
  EXPECT_EQ(Get("base/1.msg"), "compose");
  EXPECT_EQ(dos::FaultsFired(), 1);
}

// A rule with a callback runs it before its due call and fails nothing:
// another node's work lands between two steps. What the callback does is not
// counted by any rule, its own included.
TEST_F(FaultTest, ACallbackRunsBeforeTheNthCallWhichThenGoesOn) {
  Put("base.jdx", "");
  int ran = 0;
  // The open inside the callback matches this very pattern, yet it is not counted and cannot start
  // the callback again.
  dos::ArmFault({.call = dos::FileCall::kOpen, .pattern = "*.jdx", .nth = 2, .run_before = [&] {
                   ++ran;
                   dos::Handle other = dos::kNoHandle;
                   ASSERT_EQ(dos::OpenFile("C:\\BASE.JDX", 0x42, other), 0);
                   ASSERT_EQ(dos::WriteFile(other, "theirs", 6), 0);
                   ASSERT_EQ(dos::CloseFile(other), 0);
                 }});
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    dos::Handle h = dos::kNoHandle;
    ASSERT_EQ(dos::OpenFile("C:\\BASE.JDX", 0x40, h), 0);
    // The callback runs before the second open goes on, so round 2 already reads its bytes. In
    // round 3 the count is past 2 and it does not run again.
    EXPECT_EQ(ran, round >= 2 ? 1 : 0);
    char buf[8];
    uint32_t got = 0;
    ASSERT_EQ(dos::ReadFile(h, buf, 8, got), 0);
    EXPECT_EQ(std::string(buf, got), round >= 2 ? "theirs" : "");
    EXPECT_EQ(dos::CloseFile(h), 0);
  }
  EXPECT_EQ(dos::FaultsFired(), 0);
}

// The counters count system calls: a seek from the start or the current
// position moves the handle's own position and makes none; one from the end
// asks the size.
TEST_F(FaultTest, CallStatisticsCountCallsAndBytes) {
  dos::Handle h = Create("C:\\STATS.DAT");
  // Reset after the create, so that its system calls stay out of the counts below.
  dos::ResetFileCallStats();
  ASSERT_EQ(dos::WriteFile(h, "hello", 5), 0);
  uint32_t pos = 0, got = 0;
  ASSERT_EQ(dos::SeekFile(h, 1, dos::Origin::kStart, pos), 0);
  ASSERT_EQ(dos::SeekFile(h, 0, dos::Origin::kCurrent, pos), 0);
  char buf[8];
  ASSERT_EQ(dos::ReadFile(h, buf, 8, got), 0);
  dos::FileCallStats stats = dos::CurrentFileCallStats();
  // One write and one read. The seeks leave the position at 1, so the read gets 4 of the 5 bytes.
  EXPECT_EQ(stats.calls, 2u);
  EXPECT_EQ(stats.bytes_written, 5u);
  EXPECT_EQ(stats.bytes_read, 4u);
  ASSERT_EQ(dos::SeekFile(h, 0, dos::Origin::kEnd, pos), 0);
  EXPECT_EQ(dos::CurrentFileCallStats().calls, 3u);
  EXPECT_EQ(dos::CloseFile(h), 0);
  dos::ResetFileCallStats();
  EXPECT_EQ(dos::CurrentFileCallStats().calls, 0u);
}

}  // namespace

}  // namespace dos
