#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "msgbase/squish/squish_message_base.h"
#include "msgbase/squish/squish_test_fixture.h"
#include "platform/file_faults.h"

using support::FidoAddress;

namespace msgbase {

namespace {

using namespace sqtest;

class SquishWriteTest : public SquishTest {
 protected:
  static void Delete(SquishMessageBase& base, int32_t number) {
    base.SeekFrom(number);
    ASSERT_EQ(base.GetMsgNumber(), number);
    base.ReadHeader();
    base.DeleteMessage();
  }

  // Every entry the base header counts points at a frame, and every message
  // a fresh reader visits reads back as one of the messages saved: its
  // subject and the body made from it, each once. A number is not tied to a
  // subject: a save that failed gives its number to the next one.
  void ExpectCountedMessagesWhole(const std::set<std::string>& subjects) {
    std::string sqd = ReadSqd();
    uint32_t counted = Get32(sqd, kNumMsg);
    std::vector<RawEntry> index = IndexOf(ReadSqi());
    ASSERT_LE(counted, index.size()) << "the header counts entries the index does not hold";
    for (uint32_t i = 0; i < counted; ++i) {
      ASSERT_LE(At(index[i].ofs) + 28 + 238, sqd.size()) << "entry " << i + 1;
      ASSERT_EQ(FrameAt(sqd, index[i].ofs).id, kFrameId) << "entry " << i + 1;
    }
    auto base = Open();
    std::set<std::string> seen;
    uint32_t visited = 0;
    for (base->SeekFrom(0); base->PositionValid(); base->SeekNextMsg()) {
      SCOPED_TRACE("number " + std::to_string(base->GetMsgNumber()));
      ++visited;
      base->ReadHeader();
      std::string subject = base->GetSubjectText();
      EXPECT_TRUE(subjects.count(subject)) << subject;
      EXPECT_TRUE(seen.insert(subject).second) << subject << " is counted twice";
      EXPECT_EQ(base->ReadLine(200), "Body of " + subject);
    }
    EXPECT_GE(visited + 1u, counted);  // at most one trailing entry counted twice
  }
};

TEST_F(SquishWriteTest, ThePostingRunsComposeSequenceOnANewBaseLandsAt256) {
  auto base = Create(200, 10);
  base->BeginNewMessage();
  base->SetUnscannedFlag(true);
  base->SetLocalFlag(true);
  base->SetPrivateFlag(true);
  base->SetSenderName("Sysop Name");
  base->SetRecipientName("John Caller");
  base->SetSubjectText("Credit card receipt");
  base->PutKludge("\x01PID: Ravenquill 1.01");
  base->PutLine("Line one");
  base->PutLine("");
  ASSERT_EQ(base->SaveMessage(), 0);

  const std::string text = std::string("\x01PID: Ravenquill 1.01\r") + "Line one\r" + "\r" + '\0';
  const int32_t length = static_cast<int32_t>(text.size()) + 238;
  std::string sqd = ReadSqd();
  ASSERT_EQ(sqd.size(), static_cast<size_t>(256 + 28 + length));
  EXPECT_EQ(Get32(sqd, kBeginFrame), 256u);
  EXPECT_EQ(Get32(sqd, kLastFrame), 256u);
  EXPECT_EQ(Get32(sqd, kFreeFrame), 0u);
  EXPECT_EQ(Get32(sqd, kLastFreeFrame), 0u);
  EXPECT_EQ(GetS32(sqd, kEndFrame), 256 + 28 + length);
  EXPECT_EQ(Get32(sqd, kNumMsg), 1u);
  EXPECT_EQ(Get32(sqd, kHighMsg), 1u);
  EXPECT_EQ(Get32(sqd, kUid), 2u);
  EXPECT_EQ(Get32(sqd, kMaxMsg), 200u);

  RawFrame f = FrameAt(sqd, 256);
  EXPECT_EQ(f.id, kFrameId);
  EXPECT_EQ(f.next, 0);
  EXPECT_EQ(f.prev, 0);
  EXPECT_EQ(f.frame_length, length);
  EXPECT_EQ(f.msg_length, length);
  EXPECT_EQ(f.clen, 0);
  EXPECT_EQ(f.type, 0);
  EXPECT_EQ(Get16(sqd, 256 + 26), 0);

  const size_t m = 256 + 28;
  EXPECT_EQ(Get32(sqd, m), 0x00000101u);  // private and local, the scanned bit clear
  EXPECT_EQ(sqd.substr(m + 4, 36), Field("Sysop Name", 36));
  EXPECT_EQ(sqd.substr(m + 40, 36), Field("John Caller", 36));
  EXPECT_EQ(sqd.substr(m + 76, 72), Field("Credit card receipt", 72));
  EXPECT_EQ(sqd.substr(m + 148, 16), std::string(16, '\0'));  // orig, dest
  // Written 05-03-96 14:07 (the minute of BeginNewMessage, seconds 0);
  // arrived at 14:07:08 (the clock's 09 seconds, rounded down to even).
  EXPECT_EQ(Get32(sqd, m + 164), 0x70E02065u);
  EXPECT_EQ(Get32(sqd, m + 168), 0x70E42065u);
  EXPECT_EQ(Get16(sqd, m + 172), 0);
  EXPECT_EQ(sqd.substr(m + 174, 44), std::string(44, '\0'));  // replyto, replies, umsgid
  EXPECT_EQ(sqd.substr(m + 218, 20), Field("05 Mar 96  14:07:00", 20));
  EXPECT_EQ(sqd.substr(m + 238), text);

  std::vector<RawEntry> index = IndexOf(ReadSqi());
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].ofs, 256);
  EXPECT_EQ(index[0].umsgid, 1);
  EXPECT_EQ(index[0].hash, Hash("John Caller"));
  EXPECT_EQ(ReadSqi().size(), 12u);

  EXPECT_EQ(base->GetMsgNumber(), 1);
  EXPECT_EQ(base->GetOrdinal(), 1);
  EXPECT_FALSE(base->locked());
  EXPECT_EQ(base->status(), 0);
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishWriteTest, DateAndTimeTextsGiveTheWrittenStamp) {
  struct Case {
    std::string date, time;
    uint16_t year;
    std::string ftsc;
  };
  const Case cases[] = {
      {"12-31-80", "23:59", 1980, "31 Dec 80  23:59:00"},
      {"01-02-99", "00:00", 1999, "02 Jan 99  00:00:00"},
      {"06-15-00", "12:30", 2000, "15 Jun 00  12:30:00"},
      {"02-29-79", "01:02", 2079, "29 Feb 79  01:02:00"},
      {"07-04-76 and more", "08:09:10", 2076, "04 Jul 76  08:09:00"},
  };
  auto base = Create();
  int32_t number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    base->BeginNewMessage();
    base->SetDateText(c.date);
    base->SetTimeText(c.time);
    ASSERT_EQ(base->SaveMessage(), 0);
    ++number;
    std::string sqd = ReadSqd();
    const size_t ofs = At(IndexOf(ReadSqi()).back().ofs);
    uint32_t stamp = Get32(sqd, ofs + 28 + 164);
    EXPECT_EQ((stamp & 0xFFFF) >> 9, c.year - 1980u);
    EXPECT_EQ(sqd.substr(ofs + 28 + 218, 20), Field(c.ftsc, 20));
    base->SeekFrom(number);
    base->ReadHeader();
    EXPECT_EQ(base->GetDateText(), c.date.substr(0, 6) + c.ftsc.substr(7, 2));
    EXPECT_EQ(base->GetTimeText(), c.time.substr(0, 5) + ":00");
  }
}

// The date and time of a new message come from one clock reading, so a
// message begun at 23:59:59 is never dated with the next day's date or the
// next minute; the arrival is the moment of saving.
TEST_F(SquishWriteTest, ANewMessageIsDatedFromOneClockReading) {
  int readings = 0;
  dos::SetClockForTests([&readings] {
    dos::ClockReading r = FixedNow();
    if (readings++ == 0) {
      r.hour = 23;
      r.minute = 59;
      r.second = 59;
    } else {
      r.day = 6;
      r.hour = 0;
      r.minute = 0;
      r.second = 1;
    }
    return r;
  });
  auto base = Create();
  readings = 0;
  base->BeginNewMessage();
  ASSERT_EQ(base->SaveMessage(), 0);
  EXPECT_EQ(readings, 2);
  std::string sqd = ReadSqd();
  const size_t m = 256 + 28;
  // Written 5 March 23:59:00; arrived 6 March 00:00:00 (seconds rounded down to even).
  EXPECT_EQ(Get32(sqd, m + 164), ((23u << 11 | 59u << 5) << 16) | 0x2065u);
  EXPECT_EQ(Get32(sqd, m + 168), 0x2066u);
  EXPECT_EQ(sqd.substr(m + 218, 20), Field("05 Mar 96  23:59:00", 20));
}

TEST_F(SquishWriteTest, DateTextsThatAreNoNumbersDoNotStopTheSave) {
  auto base = Create();
  for (const std::string date : {"", "x", "ab-cd-ef", "99-99-99"}) {
    SCOPED_TRACE(date);
    base->BeginNewMessage();
    base->SetDateText(date);
    base->SetTimeText("");
    EXPECT_EQ(base->SaveMessage(), 0);
  }
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishWriteTest, TextBeyondTheBufferIsDroppedAndAFullBufferHasNoNul) {
  struct Case {
    size_t put;
    size_t stored;
    bool nul;
    size_t first_run = 0;  // put in two runs, the first this long; 0: in one
  };
  const Case cases[] = {{33999, 34000, true},        {34000, 34000, false},
                        {40000, 34000, false},       {40000, 34000, false, 33995},
                        {33999, 34000, true, 33000}, {34001, 34000, false, 34000}};
  auto base = Create();
  int32_t number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.put) + " in a first run of " + std::to_string(c.first_run));
    base->BeginNewMessage();
    base->PutText(std::string(c.first_run, 'x'));
    base->PutText(std::string(c.put - c.first_run, 'x'));
    ASSERT_EQ(base->SaveMessage(), 0);
    ++number;
    std::string sqd = ReadSqd();
    int32_t ofs = IndexOf(ReadSqi()).back().ofs;
    RawFrame f = FrameAt(sqd, ofs);
    EXPECT_EQ(f.msg_length, static_cast<int32_t>(c.stored) + 238);
    EXPECT_EQ(sqd[At(ofs) + 28 + 238 + c.stored - 1], c.nul ? '\0' : 'x');
    base->SeekFrom(number);
    base->ReadHeader();
    size_t read = 0;
    while (base->ReadChar() != '\0') ++read;
    EXPECT_EQ(read, c.nul ? c.put : 34000u);
    EXPECT_EQ(base->ReadChar(), '\0');
    EXPECT_TRUE(base->AtTextEnd());
  }
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishWriteTest, NamesAndSubjectsAreCutToTheirFields) {
  auto base = Create();
  base->BeginNewMessage();
  base->SetSenderName(std::string(40, 'f'));
  base->SetRecipientName(std::string(35, 't'));
  base->SetSubjectText(std::string(80, 's'));
  ASSERT_EQ(base->SaveMessage(), 0);
  std::string sqd = ReadSqd();
  EXPECT_EQ(sqd.substr(256 + 28 + 4, 36), Field(std::string(34, 'f'), 36));
  EXPECT_EQ(sqd.substr(256 + 28 + 40, 36), Field(std::string(34, 't'), 36));
  EXPECT_EQ(sqd.substr(256 + 28 + 76, 72), Field(std::string(71, 's'), 72));
  EXPECT_EQ(IndexOf(ReadSqi())[0].hash, Hash(std::string(34, 't')));
}

TEST_F(SquishWriteTest, SettersFillTheHeaderAndFlagsMapToTheirBits) {
  auto base = Create();
  base->BeginNewMessage();
  base->SetOrigAddress(FidoAddress{1, 2, 3, 4});
  base->SetDestAddress(FidoAddress{5, 6, 7, 8});
  base->SetReplyToNum(41);
  base->SetFirstReplyNum(43);
  base->SetHoldFlag(true);
  base->SetReceivedFlag(true);
  base->SetCrashFlag(true);
  base->SetKillSentFlag(true);
  base->SetSentFlag(true);
  base->SetFileAttachFlag(true);
  base->SetReceiptReqFlag(true);
  base->SetAuditReqFlag(true);
  base->SetIsReceiptFlag(true);
  base->SetFileReqFlag(true);
  base->SetDirectFlag(true);
  base->SetMailKind(2);
  base->SetCostValue(99);
  base->SetUnscannedFlag(false);
  ASSERT_EQ(base->SaveMessage(), 0);
  std::string sqd = ReadSqd();
  const size_t m = 256 + 28;
  EXPECT_EQ(Get32(sqd, m), 0x00017A9Eu);
  EXPECT_EQ(Get16(sqd, m + 148), 1);
  EXPECT_EQ(Get16(sqd, m + 154), 4);
  EXPECT_EQ(Get16(sqd, m + 156), 5);
  EXPECT_EQ(Get16(sqd, m + 162), 8);
  EXPECT_EQ(Get32(sqd, m + 174), 41u);
  EXPECT_EQ(Get32(sqd, m + 178), 43u);

  base->SeekFrom(1);
  base->ReadHeader();
  EXPECT_TRUE(base->GetHoldFlag());
  EXPECT_TRUE(base->GetReceivedFlag());
  EXPECT_TRUE(base->GetCrashFlag());
  EXPECT_TRUE(base->GetKillSentFlag());
  EXPECT_TRUE(base->GetSentFlag());
  EXPECT_TRUE(base->GetFileAttachFlag());
  EXPECT_TRUE(base->GetReceiptReqFlag());
  EXPECT_TRUE(base->GetAuditReqFlag());
  EXPECT_TRUE(base->GetIsReceiptFlag());
  EXPECT_TRUE(base->GetFileReqFlag());
  EXPECT_FALSE(base->GetPrivateFlag());
  EXPECT_FALSE(base->GetLocalFlag());
  EXPECT_FALSE(base->GetUnscannedFlag());
  EXPECT_FALSE(base->GetDirectFlag());
  EXPECT_FALSE(base->GetDeletedFlag());
  EXPECT_EQ(base->GetReplyToNum(), 41);
  EXPECT_EQ(base->GetFirstReplyNum(), 43);
  FidoAddress orig, dest;
  base->GetOrigAddress(orig);
  base->GetDestAddress(dest);
  EXPECT_EQ(orig.node, 3);
  EXPECT_EQ(dest.point, 8);
}

// Best fit among free frames strictly longer than the new frame needs.
TEST_F(SquishWriteTest, AFreeFrameIsReusedOnlyWhenStrictlyLonger) {
  // Bodies of 300, 100 and 200 characters: frames of 540, 340 and 440.
  struct Case {
    const char* what;
    size_t body;
    int chosen;  // index into the deleted frames (B=0, C=1), -1 appended
  };
  const Case cases[] = {
      {"both fit: the shorter one", 50, 0},
      {"an exact fit is never taken", 100, 1},
      {"one longer than the shorter", 150, 1},
      {"none fits: appended", 200, -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string lower = "reuse" + std::to_string(++n);
    auto base = Create(0, 0, lower);
    ASSERT_EQ(Post(*base, "A", std::string(300, 'a')), 0);
    ASSERT_EQ(Post(*base, "B", std::string(100, 'b')), 0);
    ASSERT_EQ(Post(*base, "C", std::string(200, 'c')), 0);
    ASSERT_EQ(Post(*base, "D", "d"), 0);
    Delete(*base, 2);
    Delete(*base, 3);
    std::vector<RawEntry> before = IndexOf(ReadSqi(lower));
    std::string sqd = ReadSqd(lower);
    const int32_t freed[2] = {GetS32(sqd, kFreeFrame), GetS32(sqd, kLastFreeFrame)};
    ASSERT_EQ(FrameAt(sqd, freed[0]).frame_length, 340);
    ASSERT_EQ(FrameAt(sqd, freed[1]).frame_length, 440);
    const int32_t end = GetS32(sqd, kEndFrame);

    ASSERT_EQ(Post(*base, "E", std::string(c.body, 'e')), 0);
    sqd = ReadSqd(lower);
    int32_t ofs = IndexOf(ReadSqi(lower)).back().ofs;
    RawFrame f = FrameAt(sqd, ofs);
    EXPECT_EQ(f.msg_length, static_cast<int32_t>(c.body) + 240);
    if (c.chosen < 0) {
      EXPECT_EQ(ofs, end);
      EXPECT_EQ(f.frame_length, f.msg_length);
      EXPECT_EQ(GetS32(sqd, kEndFrame), end + 28 + f.frame_length);
    } else {
      EXPECT_EQ(ofs, freed[c.chosen]);
      EXPECT_EQ(f.frame_length, c.chosen == 0 ? 340 : 440);
      EXPECT_EQ(GetS32(sqd, kEndFrame), end);
      int32_t other = freed[1 - c.chosen];
      EXPECT_EQ(GetS32(sqd, kFreeFrame), other);
      EXPECT_EQ(GetS32(sqd, kLastFreeFrame), other);
    }
    EXPECT_TRUE(Consistent(lower));
  }
}

TEST_F(SquishWriteTest, The201stMessageIntoABaseOf200PurgesTheOldestInTheSameSave) {
  auto base = Create(200, 10);
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(Post(*base, "Message " + std::to_string(i)), 0);
  std::string sqd = ReadSqd();
  ASSERT_EQ(Get32(sqd, kNumMsg), 200u);
  ASSERT_EQ(Get32(sqd, kFreeFrame), 0u);
  const int32_t second = IndexOf(ReadSqi())[1].ofs;

  ASSERT_EQ(Post(*base, "Message 201"), 0);
  sqd = ReadSqd();
  std::vector<RawEntry> index = IndexOf(ReadSqi());
  EXPECT_EQ(Get32(sqd, kNumMsg), 200u);
  EXPECT_EQ(Get32(sqd, kHighMsg), 200u);
  EXPECT_EQ(Get32(sqd, kUid), 202u);
  ASSERT_EQ(index.size(), 200u);
  EXPECT_EQ(index.front().umsgid, 2);
  EXPECT_EQ(index.back().umsgid, 201);
  EXPECT_EQ(GetS32(sqd, kBeginFrame), second);
  EXPECT_EQ(Get32(sqd, kFreeFrame), 256u);
  EXPECT_EQ(Get32(sqd, kLastFreeFrame), 256u);
  EXPECT_EQ(FrameAt(sqd, 256).type, 1);
  EXPECT_EQ(base->GetMsgNumber(), 201);
  EXPECT_EQ(base->GetOrdinal(), 200);
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishWriteTest, SkipMsgAndTheLimitDecideWhatThePurgeDeletes) {
  struct Case {
    const char* what;
    int32_t max_msg, skip_msg;
    std::vector<int32_t> left;  // numbers after saving number 5 into 1..4
  };
  const std::vector<Case> cases = {
      {"no limit", 0, 0, {1, 2, 3, 4, 5}},
      {"limit 3", 3, 0, {3, 4, 5}},
      {"limit 3, first two exempt", 3, 2, {1, 2, 5}},
      {"limit not above skip_msg", 2, 2, {1, 2, 3, 4, 5}},
      {"limit below skip_msg", 1, 3, {1, 2, 3, 4, 5}},
      {"negative skip_msg", 3, -1, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layout layout = Messages(4);
    layout.max_msg = c.max_msg;
    layout.skip_msg = c.skip_msg;
    WriteBase(Build(layout));
    auto base = Open();
    ASSERT_EQ(Post(*base, "Subject 5"), 0);
    std::vector<int32_t> left;
    for (const RawEntry& e : IndexOf(ReadSqi())) left.push_back(e.umsgid);
    EXPECT_EQ(left, c.left);
    EXPECT_TRUE(Consistent());
  }
}

TEST_F(SquishWriteTest, DeletesKeepBothChainsRightAtEveryPosition) {
  // Delete the middle, the first, the last, and then the rest.
  const int32_t order[] = {3, 1, 5, 2, 4};
  auto base = Create();
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(Post(*base, "Message " + std::to_string(i)), 0);
  uint32_t deleted = 0;
  for (int32_t number : order) {
    SCOPED_TRACE("deleting " + std::to_string(number));
    Delete(*base, number);
    ++deleted;
    std::string sqd = ReadSqd();
    EXPECT_EQ(Get32(sqd, kNumMsg), 5u - deleted);
    EXPECT_EQ(ReadSqi().size(), 12u * (5 - deleted));
    BaseCheckReport report = CheckSquishBase(Base());
    EXPECT_TRUE(Consistent());
    EXPECT_EQ(report.free_frames, deleted);
  }
  std::string sqd = ReadSqd();
  EXPECT_EQ(Get32(sqd, kBeginFrame), 0u);
  EXPECT_EQ(Get32(sqd, kLastFrame), 0u);
  // A freed frame is reused by a shorter message.
  ASSERT_EQ(Post(*base, "M", "x"), 0);
  EXPECT_TRUE(Consistent());
  EXPECT_EQ(GetS32(ReadSqd(), kEndFrame), GetS32(sqd, kEndFrame));
}

TEST_F(SquishWriteTest, DeletingANumberNotInTheBaseChangesNothing) {
  auto base = Create();
  ASSERT_EQ(Post(*base, "One"), 0);
  ASSERT_EQ(Post(*base, "Two"), 0);
  base->SeekFrom(2);
  base->ReadHeader();
  base->DeleteMessage();
  std::string sqd = ReadSqd();
  std::string sqi = ReadSqi();
  base->DeleteMessage();  // number 2 is gone already
  EXPECT_EQ(ReadSqd(), sqd);
  EXPECT_EQ(ReadSqi(), sqi);
  EXPECT_FALSE(base->locked());
}

// Every file write of a save may fail: the save then says so, the messages
// the base counts stay whole, and the next save succeeds.
TEST_F(SquishWriteTest, AnyFailedWriteFailsTheSave) {
  Layout layout = Messages(3);
  layout.items.insert(layout.items.begin(), FreeItem(700));
  layout.items.insert(layout.items.begin(), FreeItem(600));
  layout.max_msg = 3;
  const std::set<std::string> subjects = {"Subject 1", "Subject 2", "Subject 3", "New one",
                                          "After"};
  for (dos::FileCall call :
       {dos::FileCall::kWrite, dos::FileCall::kSeek, dos::FileCall::kTruncate}) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE("call " + std::to_string(static_cast<int>(call)) + ", nth " +
                   std::to_string(nth));
      // Fresh bodies, so the check below can tell the messages apart.
      Layout named = layout;
      for (Item& item : named.items) {
        if (!item.free) item.message.text = "Body of " + item.message.subj + "\r";
      }
      WriteBase(Build(named));
      auto base = Open();
      dos::ArmFault({call, "users.sq?", nth, 101, false});
      uint16_t result = Post(*base, "New one", "Body of New one");
      bool fired = dos::FaultsFired() > 0;
      dos::ClearFaults();
      if (!fired) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(Consistent());
        break;
      }
      // A failed read only costs the reuse of a free frame; then the save is
      // whole and may say so.
      if (result == 0) {
        EXPECT_EQ(call, dos::FileCall::kSeek);
        EXPECT_EQ(Get32(ReadSqd(), kNumMsg), 3u);
        EXPECT_EQ(IndexOf(ReadSqi()).back().umsgid, 4);
      }
      ExpectCountedMessagesWhole(subjects);
      // A save that failed is undone: the chains, the index and the
      // counters agree at once, not only after the next save.
      if (result != 0) {
        EXPECT_TRUE(Consistent()) << "after a failed save";
        EXPECT_EQ(Get32(ReadSqd(), kNumMsg), 3u);
      }
      auto again = Open();
      EXPECT_EQ(Post(*again, "After", "Body of After"), 0);
      ExpectCountedMessagesWhole(subjects);
      EXPECT_TRUE(Consistent());
      ASSERT_LT(nth, 40);
    }
  }
}

// A program stopped at any point of a save (from some write on, nothing
// reaches the disk) leaves every message the base header counts whole, and
// the base takes the next save.
TEST_F(SquishWriteTest, ASaveStoppedAnywhereLeavesTheCountedMessagesWhole) {
  Layout layout = Messages(3);
  for (Item& item : layout.items) item.message.text = "Body of " + item.message.subj + "\r";
  layout.items.insert(layout.items.begin(), FreeItem(700));
  layout.items.insert(layout.items.begin(), FreeItem(600));
  layout.max_msg = 3;
  const Built built = Build(layout);
  const std::set<std::string> subjects = {"Subject 1", "Subject 2", "Subject 3",
                                          "New one",   "After",     "Later"};
  int writes_in_save = 0;
  for (bool cut_too : {false, true}) {
    for (int nth = 1; !cut_too || nth <= writes_in_save; ++nth) {
      SCOPED_TRACE(std::string(cut_too ? "no truncation either" : "writes") + " stop at " +
                   std::to_string(nth));
      WriteBase(built);
      auto base = Open();
      dos::ArmFault({dos::FileCall::kWrite, "*", nth, 101, true});
      if (cut_too) dos::ArmFault({dos::FileCall::kTruncate, "*", 1, 101, true});
      uint16_t result = Post(*base, "New one", "Body of New one");
      bool fired = dos::FaultsFired() > 0;
      dos::ClearFaults();
      base.reset();
      if (!fired) {
        EXPECT_EQ(result, 0);
        writes_in_save = nth - 1;
        break;
      }
      EXPECT_NE(result, 0);
      ExpectCountedMessagesWhole(subjects);
      auto again = Open();
      EXPECT_EQ(Post(*again, "After", "Body of After"), 0);
      EXPECT_EQ(Post(*again, "Later", "Body of Later"), 0);
      ExpectCountedMessagesWhole(subjects);
      ASSERT_LT(nth, 40);
    }
  }
}

// The same for a delete (of the first, a middle and the last message): the
// messages counted stay whole, and saves and deletes go on afterwards.
TEST_F(SquishWriteTest, ADeleteStoppedAnywhereLeavesABaseThatWorks) {
  Layout layout = Messages(3);
  for (Item& item : layout.items) item.message.text = "Body of " + item.message.subj + "\r";
  layout.items.insert(layout.items.begin() + 1, FreeItem(700));
  const Built built = Build(layout);
  const std::set<std::string> subjects = {"Subject 1", "Subject 2", "Subject 3", "After", "Later"};
  for (int32_t target : {1, 2, 3}) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE("deleting " + std::to_string(target) + ", writes stop at " +
                   std::to_string(nth));
      WriteBase(built);
      auto base = Open();
      dos::ArmFault({dos::FileCall::kWrite, "*", nth, 101, true});
      base->SeekFrom(target);
      base->ReadHeader();
      base->DeleteMessage();
      bool fired = dos::FaultsFired() > 0;
      dos::ClearFaults();
      base.reset();
      ExpectCountedMessagesWhole(subjects);
      auto again = Open();
      // Deleting it again finishes what was cut short.
      again->SeekFrom(target);
      if (again->GetMsgNumber() == target) {
        again->ReadHeader();
        again->DeleteMessage();
      }
      EXPECT_EQ(again->status(), 0);
      EXPECT_EQ(Post(*again, "After", "Body of After"), 0);
      Delete(*again, 4);
      EXPECT_EQ(Post(*again, "Later", "Body of Later"), 0);
      ExpectCountedMessagesWhole(subjects);
      EXPECT_TRUE(Consistent());
      if (!fired) break;
      ASSERT_LT(nth, 40);
    }
  }
}

TEST_F(SquishWriteTest, WithoutAnIndexTableTheSaveFailsWith999AndWritesNothing) {
  WriteBase(Build(Messages(2)));
  SquishIndexTable::LimitForTests(50);
  auto base = Make();
  EXPECT_EQ(base->OpenBase(), 0);
  std::string sqd = ReadSqd();
  std::string sqi = ReadSqi();
  EXPECT_EQ(Post(*base, "No room"), kSquishNoIndexTable);
  EXPECT_EQ(ReadSqd(), sqd);
  EXPECT_EQ(ReadSqi(), sqi);
  EXPECT_FALSE(base->locked());
  SquishIndexTable::LimitForTests(0);
  EXPECT_EQ(Post(*base, "Room again"), 0);
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishWriteTest, ATableThatCannotGrowFailsTheSaveBeforeAnythingPointsAtItsFrame) {
  WriteBase(Build(Messages(10)));
  SquishIndexTable::LimitForTests(120);
  auto base = Open();
  ASSERT_TRUE(base->LockBase());
  for (int i = 11; i <= 110; ++i) ASSERT_EQ(Post(*base, "Subject " + std::to_string(i)), 0);
  std::string sqd = ReadSqd();
  EXPECT_EQ(Post(*base, "One too many"), kSquishNoIndexTable);
  EXPECT_EQ(ReadSqd(), sqd);
  EXPECT_EQ(base->base_header().num_msg, 110);
  EXPECT_TRUE(base->UnlockBase());
  EXPECT_EQ(Get32(ReadSqd(), kNumMsg), 110u);
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishWriteTest, ABaseOfMoreThan5200MessagesGrowsItsTable) {
  WriteBase(Build(Messages(5200)));
  auto base = Open();
  for (int i = 5201; i <= 5303; ++i) ASSERT_EQ(Post(*base, "Subject " + std::to_string(i)), 0);
  EXPECT_EQ(ReadSqi().size(), 12u * 5303);
  base->SeekFrom(5303);
  base->ReadHeader();
  EXPECT_EQ(base->GetOrdinal(), 5303);
  EXPECT_EQ(base->GetSubjectText(), "Subject 5303");
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishWriteTest, AnUnlockThatCannotWriteBackSaysSoAndStillReleases) {
  auto base = Create();
  ASSERT_TRUE(base->LockBase());
  ASSERT_EQ(Post(*base, "Inside"), 0);
  dos::ArmFault({dos::FileCall::kWrite, "users.sqi", 1, 101, false});
  EXPECT_FALSE(base->UnlockBase());
  dos::ClearFaults();
  EXPECT_FALSE(base->locked());
  EXPECT_EQ(Get32(ReadSqd(), kNumMsg), 0u);  // the header stays with the index
  ASSERT_TRUE(base->LockBase());             // nobody else holds it
  EXPECT_TRUE(base->UnlockBase());
}

// On a file system shared between machines the unlock first syncs what was
// written under the lock, and answers the sync's failure: the writes may not
// have reached the server. The operation then fails, what it wrote stays
// (undoing it would be no surer), and the base goes on working. The fault
// is on the unlock, the second lock call on the .SQD.
TEST_F(SquishWriteTest, AFailedUnlockFailsTheOperationAndKeepsWhatItWrote) {
  auto message_at = [](SquishMessageBase& reader, int32_t number, const std::string& subject) {
    reader.SeekFrom(number);
    ASSERT_EQ(reader.GetMsgNumber(), number);
    reader.ReadHeader();
    EXPECT_EQ(reader.GetSubjectText(), subject);
    EXPECT_EQ(reader.ReadLine(200), "Body of " + subject);
  };
  struct Case {
    const char* what;
    std::function<uint16_t(SquishMessageBase&)> run;  // on a base holding "One"; answers its code
    std::function<void(SquishMessageBase&)> written;  // what a fresh reader finds
  } cases[] = {
      {"save", [](SquishMessageBase& base) { return Post(base, "Two", "Body of Two"); },
       [&](SquishMessageBase& reader) { message_at(reader, 2, "Two"); }},
      {"save under the caller's lock",
       [](SquishMessageBase& base) {
         EXPECT_TRUE(base.LockBase());
         EXPECT_EQ(Post(base, "Two", "Body of Two"), 0);
         EXPECT_FALSE(base.UnlockBase());
         return base.status();
       },
       [&](SquishMessageBase& reader) { message_at(reader, 2, "Two"); }},
      {"header change",
       [](SquishMessageBase& base) {
         base.SeekFrom(1);
         base.ReadHeader();
         base.SetReceivedFlag(true);
         base.RewriteHeader();
         return base.status();
       },
       [](SquishMessageBase& reader) {
         reader.SeekFrom(1);
         reader.ReadHeader();
         EXPECT_TRUE(reader.GetReceivedFlag());
       }},
      {"delete",
       [](SquishMessageBase& base) {
         Delete(base, 1);
         return base.status();
       },
       [](SquishMessageBase& reader) {
         reader.SeekFrom(1);
         EXPECT_NE(reader.GetMsgNumber(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("b") + std::to_string(&c - cases);
    auto base = Create(0, 0, name);
    ASSERT_EQ(Post(*base, "One", "Body of One"), 0);
    dos::ArmFault({dos::FileCall::kLock, name + ".sqd", 2, 101, false});
    EXPECT_EQ(c.run(*base), 101);
    EXPECT_EQ(dos::FaultsFired(), 1);
    dos::ClearFaults();
    EXPECT_FALSE(base->locked());
    c.written(*Open(name));
    EXPECT_TRUE(Consistent(name));

    // The next save works, and lets the lock go for other writers.
    ASSERT_EQ(Post(*base, "Three", "Body of Three"), 0);
    auto reader = Open(name);
    message_at(*reader, reader->GetHighestNumber(), "Three");
    c.written(*reader);
    EXPECT_EQ(Post(*Open(name), "Four", "Body of Four"), 0);
    EXPECT_TRUE(Consistent(name));
  }
}

TEST_F(SquishWriteTest, SavesUnderOneLockReachTheFilesAtTheUnlock) {
  auto base = Create();
  ASSERT_EQ(Post(*base, "Before"), 0);
  ASSERT_TRUE(base->LockBase());
  ASSERT_EQ(Post(*base, "Inside 1"), 0);
  ASSERT_EQ(Post(*base, "Inside 2"), 0);
  EXPECT_TRUE(base->locked());
  EXPECT_EQ(Get32(ReadSqd(), kNumMsg), 1u);
  EXPECT_EQ(ReadSqi().size(), 12u);
  EXPECT_TRUE(base->UnlockBase());
  EXPECT_FALSE(base->UnlockBase());  // not held any more
  EXPECT_EQ(Get32(ReadSqd(), kNumMsg), 3u);
  EXPECT_TRUE(Consistent());
}

// The unlock writes back only the entries changed since the index was read;
// a changed hash, a delete in the middle and an append, under one lock or
// each under its own, must all reach the index file, cut to its length.
TEST_F(SquishWriteTest, EveryChangedIndexEntryReachesTheFile) {
  for (bool one_lock : {false, true}) {
    SCOPED_TRACE(one_lock ? "under one lock" : "each under its own lock");
    auto base = Create(0, 0, one_lock ? "one" : "own");
    const std::string name = one_lock ? "one" : "own";
    for (int i = 1; i <= 5; ++i) {
      ASSERT_EQ(Post(*base, "Message " + std::to_string(i), "Body", "User " + std::to_string(i)),
                0);
    }
    if (one_lock) {
      ASSERT_TRUE(base->LockBase());
    }
    base->SeekFrom(2);
    base->ReadHeader();
    base->SetReceivedFlag(true);
    base->RewriteHeader();  // a received message's hash is 0
    Delete(*base, 4);
    ASSERT_EQ(Post(*base, "Message 6", "Body", "User 6"), 0);
    if (one_lock) {
      ASSERT_TRUE(base->UnlockBase());
    }
    const std::vector<RawEntry> entries = IndexOf(ReadSqi(name));
    std::vector<int32_t> numbers;
    for (const RawEntry& e : entries) numbers.push_back(e.umsgid);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 5, 6}));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].hash, Hash("User 1"));
    EXPECT_EQ(entries[1].hash, 0u);
    EXPECT_EQ(entries[3].hash, Hash("User 5"));
    EXPECT_EQ(entries[4].hash, Hash("User 6"));
    EXPECT_TRUE(Consistent(name));
  }
}

// The index a base keeps from its last save is taken again only when the
// file holds the very same bytes: an entry another node changed in place
// (the file as long as before) is read anew, and so is the highest message
// number found in it, before the next save purges and rewrites the entries.
TEST_F(SquishWriteTest, AnIndexChangedInPlaceBetweenSavesIsReadAnew) {
  auto base = Create(4, 0);
  for (int i = 1; i <= 4; ++i) {
    ASSERT_EQ(Post(*base, "Message " + std::to_string(i), "Body", "User " + std::to_string(i)), 0);
  }
  // Another node marks message 2 received (its index hash becomes 0), and
  // another program renumbers message 4 as 50, a number the header's uid
  // does not know yet: both in place, the file as long as before.
  auto other = Open();
  other->SeekFrom(2);
  other->ReadHeader();
  other->SetReceivedFlag(true);
  other->RewriteHeader();
  ASSERT_EQ(other->status(), 0);
  std::string sqi = ReadSqi();
  ASSERT_EQ(sqi.size(), 48u);
  ASSERT_EQ(Get32(sqi, 12 + 8), 0u);
  Put32(sqi, 36 + 4, 50);
  testkit::WriteHostFile(Sqi(), sqi);
  ASSERT_EQ(Post(*base, "Message 5", "Body", "User 5"), 0);  // purges message 1
  const std::vector<RawEntry> entries = IndexOf(ReadSqi());
  ASSERT_EQ(entries.size(), 4u);
  std::vector<int32_t> numbers;
  for (const RawEntry& e : entries) numbers.push_back(e.umsgid);
  EXPECT_EQ(numbers, (std::vector<int32_t>{2, 3, 50, 51}));
  EXPECT_EQ(entries[0].hash, 0u);
  EXPECT_EQ(entries[1].hash, Hash("User 3"));
  EXPECT_EQ(entries[3].hash, Hash("User 5"));
  EXPECT_EQ(Get32(ReadSqd(), kUid), 52u);
  EXPECT_TRUE(Consistent());
}

}  // namespace

}  // namespace msgbase
