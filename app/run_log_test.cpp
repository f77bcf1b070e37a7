/*
 * Exercises the run log against real files in a temporary directory: opening or creating it,
 * appending from two handles, and escaping control bytes. The tests write through RunLog, usually
 * close it, and then compare the host file's bytes, so line ends and order are checked exactly.
 * Faults armed by file call and name steer Open and WriteLine into paths that an ordinary disk
 * would not produce on demand. The escaping is also checked directly on LogLineText, without a
 * file.
 */
#include "app/run_log.h"

#include <gtest/gtest.h>

#include "platform/file_faults.h"
#include "tests/testkit/temp_dir.h"

namespace app {

namespace {

class RunLogTest : public ::testing::Test {
 protected:
  // Armed faults live outside the fixture, so one left over would reach the next test.
  void TearDown() override { dos::ClearFaults(); }
  testkit::TempDir dir_;
  // Initialized from dir_, so it must stay declared after it.
  std::string name_ = dir_ / "RVQUIL.LOG";
};

TEST_F(RunLogTest, AMissingLogIsCreatedInLowerCase) {
  RunLog log;
  ASSERT_EQ(log.Open(name_), 0);
  ASSERT_EQ(log.WriteHeader("1.01", "03/05/96", "14:07:09"), 0);
  ASSERT_EQ(log.WriteLine(": 14:07:10 Finished!"), 0);
  ASSERT_EQ(log.Close(), 0);
  EXPECT_EQ(testkit::ReadHostFile(dir_ / "rvquil.log"),
            "\r\n--- Created by Ravenquill 1.01 on 03/05/96 14:07:09\r\n\r\n"
            ": 14:07:10 Finished!\r\n");
}

TEST_F(RunLogTest, AnExistingLogIsAppendedToUnderItsOwnSpelling) {
  testkit::WriteHostFile(dir_ / "RVQUIL.LOG", "old line\r\n");
  RunLog log;
  ASSERT_EQ(log.Open(name_), 0);
  ASSERT_EQ(log.WriteLine("new"), 0);
  ASSERT_EQ(log.Close(), 0);
  EXPECT_EQ(testkit::ReadHostFile(dir_ / "RVQUIL.LOG"), "old line\r\nnew\r\n");
  // Where the host tells case apart, a second, lower-case log would show that Open had missed the
  // existing one.
  EXPECT_FALSE(testkit::HostFileExists(dir_ / "rvquil.log"));
}

TEST_F(RunLogTest, AnExistingLogThatCannotBeOpenedIsNeverEmptied) {
  testkit::WriteHostFile(dir_ / "rvquil.log", "history\r\n");
  // The open fails with 5, and creating fails too because the file exists. As 5 is not "file not
  // found", Open returns the open's code, not the create's.
  dos::ArmFault({dos::FileCall::kOpen, "RVQUIL.LOG", 1, 5, false});
  RunLog log;
  EXPECT_EQ(log.Open(name_), 5);
  EXPECT_FALSE(log.is_open());
  EXPECT_EQ(testkit::ReadHostFile(dir_ / "rvquil.log"), "history\r\n");
}

// Two nodes' runs write one log at once: every line of each lands whole at
// the end, none over another's.
TEST_F(RunLogTest, RunsWritingAtOnceKeepEveryLine) {
  testkit::WriteHostFile(dir_ / "RVQUIL.LOG", "old\r\n");
  RunLog one, two;
  ASSERT_EQ(one.Open(name_), 0);
  ASSERT_EQ(two.Open(name_), 0);
  ASSERT_EQ(one.WriteLine("one a"), 0);
  ASSERT_EQ(two.WriteLine("two a"), 0);
  // The first handle stands at byte 12 (5 for "old", 7 for "one a", CR LF included), where "two a"
  // now begins. Only the seek to the end before each write keeps that line.
  ASSERT_EQ(one.WriteLine("one b"), 0);
  ASSERT_EQ(two.Close(), 0);
  ASSERT_EQ(one.Close(), 0);
  EXPECT_EQ(testkit::ReadHostFile(dir_ / "RVQUIL.LOG"), "old\r\none a\r\ntwo a\r\none b\r\n");
}

// The log was missing when this run looked, and another run created it an
// instant later: this run writes into that one instead of stopping.
TEST_F(RunLogTest, ALogAnotherRunCreatedMeanwhileIsUsed) {
  testkit::WriteHostFile(dir_ / "rvquil.log", "theirs\r\n");
  // Only the first open fails; the create is then refused because the file exists, and the second
  // open succeeds.
  dos::ArmFault({dos::FileCall::kOpen, "RVQUIL.LOG", 1, 2, false});  // not there yet
  RunLog log;
  ASSERT_EQ(log.Open(name_), 0);
  ASSERT_EQ(log.WriteLine("ours"), 0);
  ASSERT_EQ(log.Close(), 0);
  EXPECT_EQ(testkit::ReadHostFile(dir_ / "rvquil.log"), "theirs\r\nours\r\n");
}

TEST_F(RunLogTest, ALogThatCannotBeCreatedIsAFailure) {
  RunLog log;
  EXPECT_NE(log.Open(dir_ / "missing-dir/RVQUIL.LOG"), 0);
  EXPECT_FALSE(log.is_open());
  EXPECT_NE(log.WriteLine("x"), 0);
}

TEST(LogLineTextTest, ControlBytesAreWrittenInCaretForm) {
  // The NUL case gives its length, since a plain literal would end at that byte.
  struct Case {
    std::string line, logged;
  } cases[] = {
      {std::string("\0", 1), "^@"},
      {"\x01PID", "^APID"},
      {"a\tb", "a^Ib"},
      {"Evil\r\n: 14:07:09 Forged", "Evil^M^J: 14:07:09 Forged"},
      {"\x1b[2J\x1b]0;owned\x07", "^[[2J^[]0;owned^G"},
      {"\x1c\x1d\x1e\x1f", "^\\^]^^^_"},
      {"rub\x7fout", "rub^?out"},
      // CP437 letters and glyphs are the text itself.
      {"Ren\x82 M\x81ller \xb0\xff", "Ren\x82 M\x81ller \xb0\xff"},
      {" !~^@", " !~^@"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    EXPECT_EQ(LogLineText(c.line), c.logged);
  }
  for (int byte = 0; byte < 32; ++byte) {
    EXPECT_EQ(LogLineText(std::string(1, static_cast<char>(byte))),
              std::string("^") + static_cast<char>(64 + byte));
  }
}

// A text with a line end in it stays one line of the log.
TEST_F(RunLogTest, ALineWithALineEndInItStaysOneLine) {
  RunLog log;
  ASSERT_EQ(log.Open(name_), 0);
  ASSERT_EQ(log.WriteLine(": 14:07:09 Posting Receipt to: Evil\r\n! 14:07:09 Forged"), 0);
  ASSERT_EQ(log.Close(), 0);
  EXPECT_EQ(testkit::ReadHostFile(dir_ / "rvquil.log"),
            ": 14:07:09 Posting Receipt to: Evil^M^J! 14:07:09 Forged\r\n");
}

TEST_F(RunLogTest, AFailedWriteIsReported) {
  RunLog log;
  ASSERT_EQ(log.Open(name_), 0);
  // Each line is a single write call, so the second line meets the fault.
  dos::ArmFault({dos::FileCall::kWrite, "RVQUIL.LOG", 2, 101, false});
  EXPECT_EQ(log.WriteLine("one"), 0);
  EXPECT_EQ(log.WriteLine("two"), 101);
}

}  // namespace

}  // namespace app
