/*
 * Checks the default operations of MessageBase through a RecordingBase, then the recording of a
 * composed message itself. A test sets the answers in the shared log, calls the base, and compares
 * the results or what the log holds of text, calls and saved messages. Expected texts spell out
 * each CR, since that is what ends a line.
 */
#include "msgbase/message_base.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/testkit/recording_base.h"

namespace msgbase {

namespace {

using testkit::RecordingBase;
using testkit::RecordingLog;
using Calls = std::vector<std::string>;

class BaseDefaults : public ::testing::Test {
 protected:
  // The log is shared with the base, so a test can change answers after the base is made. It must
  // be declared before base_, whose initializer uses it.
  std::shared_ptr<RecordingLog> log_ = std::make_shared<RecordingLog>();
  std::unique_ptr<MessageBase> base_ = std::make_unique<RecordingBase>(log_);
};

TEST_F(BaseDefaults, PutKludgeIsAnOrdinaryLine) {
  base_->BeginNewMessage();
  base_->PutKludge("\x01PID: Ravenquill 1.01");
  base_->PutLine("");
  base_->PutChar('\n');
  // The first CR ends the kludge and the second is the whole of the empty line; the LF from
  // PutChar is stored as it came.
  EXPECT_EQ(log_->text, std::string("\x01PID: Ravenquill 1.01\r\r\n"));
}

TEST_F(BaseDefaults, ReadBodyLineSkipsKludges) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // successive ReadBodyLine(80) answers
  } cases[] = {
      {"\x01MSGID: 1\r\x01PID: X\rHello\rWorld\r", {"Hello", "World"}},
      // Every line a kludge: the last one comes back once the text is read.
      {"\x01MSGID: 1\r\x01PID: X", {"\x01PID: X"}},
      {"\x01MSGID: 1\r\x01PID: X\r", {"\x01PID: X"}},
      // An empty line ends the skipping.
      {"\x01MSGID: 1\r\rText\r", {"", "Text"}},
      {"", {""}},
  };
  // In the third case the MSGID line is skipped because text remains after it, while the PID line
  // is returned because its CR was the last byte. BeginTextRead starts each case from the front of
  // its own text.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    log_->answers.read_text = c.text;
    base_->BeginTextRead();
    for (const auto& want : c.lines) EXPECT_EQ(base_->ReadBodyLine(80), want);
    EXPECT_TRUE(base_->AtTextEnd());
  }
}

TEST_F(BaseDefaults, ReadBodyLinePassesTheLengthOn) {
  // The literal is in two pieces because A and B are hex digits and would otherwise be taken into
  // the \x01 escape.
  log_->answers.read_text =
      "\x01"
      "AB\rabcdefgh\r";
  base_->BeginTextRead();
  // The kludge has three bytes, fits in 5 and is skipped whole. The eight letters then come as
  // five and three, and only the second piece reaches the CR, so only the first counts as cut.
  EXPECT_EQ(base_->ReadBodyLine(5), "abcde");
  EXPECT_TRUE(base_->LineWasCut());
  EXPECT_EQ(base_->ReadBodyLine(5), "fgh");
  EXPECT_FALSE(base_->LineWasCut());
}

TEST_F(BaseDefaults, ActiveCountIsTheHighestExistingNumber) {
  struct Case {
    std::vector<int32_t> numbers;
    int32_t highest;  // what GetHighestNumber answers, -1: the last number
    int32_t want;
  } cases[] = {
      {{}, -1, 0},                            // empty base
      {{1, 2, 5}, -1, 5}, {{1, 2, 5}, 9, 5},  // the highest is gone: the one below it counts
      {{}, 9, 0},         {{3}, 0, 3},        // SeekFrom(0) finds the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.numbers) + " highest " + std::to_string(c.highest));
    log_->answers.numbers = c.numbers;
    log_->answers.highest = c.highest;
    // The highest number is just where the search starts: for message 3 with a highest of 0, the
    // answer is still 3, found going up and not by stepping back.
    EXPECT_EQ(base_->GetActiveCount(), c.want);
  }
}

TEST_F(BaseDefaults, OthersAnswerNothing) {
  log_->answers.numbers = {4};
  base_->SetPosition(4);
  EXPECT_EQ(base_->GetOrdinal(), 4);
  EXPECT_EQ(base_->GetDisplayNumber(), base_->GetMsgNumber());
  EXPECT_EQ(base_->GetNextReplyNum(), 0);
  EXPECT_EQ(base_->GetCostValue(), 0);
  EXPECT_EQ(base_->GetMsgIdText(), "");
  EXPECT_FALSE(base_->LockBase());
  EXPECT_FALSE(base_->UnlockBase());
  // Emptied here so that the check at the end sees only the calls made from this point on.
  log_->calls.clear();
  base_->SetCostValue(5);
  base_->SetNextReplyNum(7);
  EXPECT_EQ(base_->GetNextReplyNum(), 0);
  EXPECT_TRUE(log_->calls.empty());  // the defaults call nothing
}

TEST(RecordingBase, ComposesAndSavesOneMessage) {
  auto log = std::make_shared<RecordingLog>();
  RecordingBase base(log);
  base.BeginNewMessage();
  base.SetUnscannedFlag(true);
  base.SetLocalFlag(true);
  base.SetPrivateFlag(true);
  base.SetSenderName("Sysop");
  base.SetRecipientName("John Doe");
  base.SetSubjectText("Receipt");
  base.PutKludge("\x01PID: X");
  base.PutLine("Line one");
  EXPECT_EQ(base.SaveMessage(), 0);
  // PutKludge is logged as one call with no PutLine entry of its own, although its text is ended
  // by a CR just like a line.
  EXPECT_EQ(log->calls, (Calls{"BeginNewMessage", "SetUnscannedFlag(true)", "SetLocalFlag(true)",
                               "SetPrivateFlag(true)", "SetSenderName(Sysop)",
                               "SetRecipientName(John Doe)", "SetSubjectText(Receipt)",
                               "PutKludge(\x01PID: X)", "PutLine(Line one)", "SaveMessage"}));
  // This must stop the test on failure, since saved[0] is read next.
  ASSERT_EQ(log->saved.size(), 1u);
  const auto& m = log->saved[0];
  EXPECT_EQ(m.number, 1);
  EXPECT_EQ(m.sender, "Sysop");
  EXPECT_EQ(m.recipient, "John Doe");
  // A set, so the order in which the flags were switched on does not matter here; the call list
  // above checks that order.
  EXPECT_EQ(m.flags, (std::set<std::string>{"Local", "Private", "Unscanned"}));
  EXPECT_EQ(m.text, "\x01PID: X\rLine one\r");

  // The code set here is handed back by SaveMessage unchanged, and the one message counted below
  // is that of the first save.
  log->answers.save_message = 5;
  base.BeginNewMessage();
  EXPECT_EQ(base.SaveMessage(), 5);
  EXPECT_EQ(log->saved.size(), 1u);  // a failed save stores nothing
}

}  // namespace

}  // namespace msgbase
