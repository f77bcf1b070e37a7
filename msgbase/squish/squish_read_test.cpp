#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/squish/squish_message_base.h"
#include "msgbase/squish/squish_test_fixture.h"
#include "support/text.h"

namespace msgbase {

namespace {

using namespace sqtest;

class SquishReadTest : public SquishTest {
 protected:
  // A base with one message holding exactly this text (no NUL added).
  std::unique_ptr<SquishMessageBase> OneMessage(const std::string& text) {
    Layout layout;
    Message m;
    m.text = text;
    layout.items.push_back(MessageItem(m));
    WriteBase(Build(layout));
    auto base = Open();
    base->SeekFrom(1);
    base->ReadHeader();
    return base;
  }

  static std::vector<std::string> Lines(SquishMessageBase& base, uint16_t max_len,
                                        std::vector<bool>* cut = nullptr) {
    std::vector<std::string> lines;
    for (int guard = 0; guard < 1000 && !base.AtTextEnd(); ++guard) {
      lines.push_back(base.ReadLine(max_len));
      if (cut) cut->push_back(base.LineWasCut());
    }
    return lines;
  }
};

TEST_F(SquishReadTest, SeekingSkipsGapsInTheNumbers) {
  Layout layout = Messages(3);
  layout.items[2].message.umsgid = 5;
  WriteBase(Build(layout));
  auto base = Open();
  EXPECT_EQ(base->GetHighestNumber(), 5);

  struct Case {
    int32_t from;
    int32_t number;  // -1: no valid position
    int32_t ordinal;
  };
  const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 2}, {3, 5, 3}, {5, 5, 3}, {6, -1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    base->SeekFrom(c.from);
    EXPECT_EQ(base->GetMsgNumber(), c.number);
    EXPECT_EQ(base->GetDisplayNumber(), c.number);
    EXPECT_EQ(base->GetOrdinal(), c.ordinal);
    EXPECT_EQ(base->PositionValid(), c.number >= 0);
    base->SetPosition(c.from);
    EXPECT_EQ(base->GetMsgNumber(), c.number);
  }
  base->SeekFrom(1);
  base->SeekPrevMsg();
  EXPECT_EQ(base->GetOrdinal(), 0);
  EXPECT_FALSE(base->PositionValid());
  base->SeekNextMsg();
  base->SeekNextMsg();
  EXPECT_EQ(base->GetMsgNumber(), 2);
  base->SeekNextMsg();
  base->SeekNextMsg();
  base->SeekNextMsg();
  EXPECT_FALSE(base->PositionValid());
  base->SeekPrevMsg();
  EXPECT_EQ(base->GetMsgNumber(), 5);
  EXPECT_EQ(base->GetSubAreaNum(), 0);
}

TEST_F(SquishReadTest, TheTextReadsBackAsPutAndEndsAtItsNul) {
  auto base = Create();
  const std::string text =
      std::string("\x01PID: x\r") + "a\nb\r" + std::string(1, '\x8D') + "\t~\xFF";
  base->BeginNewMessage();
  base->PutText(text);
  ASSERT_EQ(base->SaveMessage(), 0);
  base->SeekFrom(1);
  base->ReadHeader();
  std::string read;
  for (char c = base->ReadChar(); !base->AtTextEnd(); c = base->ReadChar()) read += c;
  EXPECT_EQ(read, text);
  EXPECT_EQ(base->ReadChar(), '\0');
  EXPECT_EQ(base->ReadChar(), '\0');
  EXPECT_TRUE(base->AtTextEnd());
  base->BeginTextRead();
  EXPECT_FALSE(base->AtTextEnd());
  EXPECT_EQ(base->ReadChar(), '\x01');
}

// Reading goes by the header just read, even without BeginTextRead.
TEST_F(SquishReadTest, TheTextAlwaysBelongsToTheHeaderRead) {
  WriteBase(Build(Messages(2)));
  auto base = Open();
  base->SeekFrom(1);
  base->ReadHeader();
  base->BeginTextRead();
  EXPECT_EQ(base->ReadLine(80), "Text of message 1");
  base->SeekFrom(2);
  base->ReadHeader();
  EXPECT_EQ(base->ReadLine(80), "Text of message 2");
  base->SeekFrom(9);
  base->ReadHeader();  // no message there
  EXPECT_EQ(base->ReadChar(), '\0');
  EXPECT_TRUE(base->AtTextEnd());
  EXPECT_EQ(base->ReadLine(80), "");
}

// A header that cannot be read shows as no message (number 0, empty
// fields), never as the message read before it; the walk goes on past it.
TEST_F(SquishReadTest, AHeaderThatCannotBeReadShowsNoMessage) {
  Built built = Build(Messages(3));
  Put32(built.sqi, 12, 0x7FFF0000);  // entry 2 points beyond the data file
  WriteBase(built);
  auto base = Open();
  std::vector<std::string> walk;
  for (base->SeekFrom(0); base->PositionValid(); base->SeekNextMsg()) {
    base->ReadHeader();
    walk.push_back(std::to_string(base->GetMsgNumber()) + " " + base->GetSubjectText());
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"1 Subject 1", "0 ", "3 Subject 3"}));
  EXPECT_NE(base->status(), 0);
  base->SeekFrom(2);
  EXPECT_EQ(base->GetMsgNumber(), 2);  // a position again, until its header is read
  base->ReadHeader();
  EXPECT_EQ(base->GetMsgNumber(), 0);
  EXPECT_EQ(base->ReadLine(80), "");
  EXPECT_TRUE(base->AtTextEnd());
}

TEST_F(SquishReadTest, ReadLineWrapsAtTheLastBlankAndDropsTheBlankAfterACut) {
  // 100 characters: words of nine letters and a blank.
  std::string line;
  for (int i = 0; i < 10; ++i) line += std::string(9, static_cast<char>('a' + i)) + ' ';
  line.pop_back();
  line += "x";
  ASSERT_EQ(line.size(), 100u);
  auto base = OneMessage(line + "\rnext\r");
  std::vector<bool> cut;
  std::vector<std::string> lines = Lines(*base, 79, &cut);
  ASSERT_EQ(lines.size(), 4u);              // the last read meets the end of the text
  EXPECT_EQ(lines[0], line.substr(0, 69));  // up to the last blank within 79, trimmed
  EXPECT_EQ(lines[1], line.substr(70));     // after that blank
  EXPECT_EQ(lines[2], "next");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(cut, (std::vector<bool>{true, false, false, true}));
}

TEST_F(SquishReadTest, ReadLineCutsALongWordAtTheLimitAndAlwaysMovesOn) {
  struct Case {
    const char* what;
    std::string text;
    uint16_t max_len;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a word longer than the limit",
       std::string(25, 'w') + "\r",
       10,
       {"wwwwwwwwww", "wwwwwwwwww", "wwwww", ""}},
      // After a cut at a blank, a long word follows: it is cut at the limit
      // rather than returned as an empty line again and again.
      {"a long word after a cut",
       "ab " + std::string(12, 'z') + "\r",
       5,
       {"ab", "zzzzz", "zzzzz", "zz", ""}},
      // "bbbb" fills the limit, so its CR ends a line of its own.
      {"a blank right after a cut is dropped", "aaaa bbbb\r", 4, {"aaaa", "bbbb", "", ""}},
      {"a zero limit", "abc\r", 0, {"a", "b", "c", "", ""}},
      {"soft CR and LF", std::string("one\x8Dtwo\n\rthree", 14), 80, {"one", "two", "three"}},
      {"a kludge is a line",
       "\x01MSGID: 1:2/3 abc\rbody\r",
       80,
       {"\x01MSGID: 1:2/3 abc", "body", ""}},
      {"trailing blanks go", "end   \r", 80, {"end", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto base = OneMessage(c.text);
    // The last empty line is the read that met the end of the text.
    EXPECT_EQ(Lines(*base, c.max_len), c.lines);
  }
}

TEST_F(SquishReadTest, ReadBodyLineSkipsKludges) {
  auto base = OneMessage("\x01PID: x\r\x01MSGID: y\rHello\r\x01Via z\rBye\r\x01Last");
  EXPECT_EQ(base->ReadBodyLine(80), "Hello");
  EXPECT_EQ(base->ReadBodyLine(80), "Bye");
  EXPECT_EQ(base->ReadBodyLine(80), "\x01Last");  // a kludge that ends the text comes back
  EXPECT_TRUE(base->AtTextEnd());
}

TEST_F(SquishReadTest, ControlInformationIsSkippedWhenReading) {
  Layout layout;
  Message m;
  m.control = "\x01MSGID: 1:2/3 12345678\x01PID: Other";
  m.text = "After the control area\r";
  m.slack = 50;
  layout.items.push_back(MessageItem(m));
  WriteBase(Build(layout));
  auto base = Open();
  base->SeekFrom(1);
  base->ReadHeader();
  EXPECT_EQ(base->ReadLine(80), "After the control area");
  EXPECT_EQ(base->GetTextPosition(), static_cast<int32_t>(m.control.size() + 1 + 23));
}

TEST_F(SquishReadTest, TextPositionsCanBeRemembered) {
  auto base = OneMessage("first\rsecond\r");
  EXPECT_EQ(base->ReadLine(80), "first");
  int32_t mark = base->GetTextPosition();
  EXPECT_EQ(base->ReadLine(80), "second");
  base->SetTextPosition(mark);
  EXPECT_EQ(base->ReadLine(80), "second");
  base->SetTextPosition(0x10000 + mark);  // the low 16 bits count
  EXPECT_EQ(base->ReadLine(80), "second");
  base->SetTextPosition(60000);
  EXPECT_EQ(base->ReadChar(), '\0');
}

TEST_F(SquishReadTest, HeaderGettersAnswerWhatWasStored) {
  Layout layout;
  Message m;
  m.from = "A Sender";
  m.to = "The Recipient";
  m.subj = "About it";
  m.attr = kSquishAttrPrivate | kSquishAttrScanned;
  m.date_written = 0x70E42065;  // 05-03-96 14:07:08
  layout.items.push_back(MessageItem(m));
  WriteBase(Build(layout));
  auto base = Open();
  base->SeekFrom(1);
  base->ReadHeader();
  EXPECT_EQ(base->GetSenderName(), "A Sender");
  EXPECT_EQ(base->GetRecipientName(), "The Recipient");
  EXPECT_EQ(base->GetSubjectText(), "About it");
  EXPECT_EQ(base->GetDateText(), "03-05-96");
  EXPECT_EQ(base->GetTimeText(), "14:07:08");
  EXPECT_TRUE(base->GetPrivateFlag());
  EXPECT_FALSE(base->GetUnscannedFlag());
  EXPECT_EQ(base->GetCostValue(), 0);
  EXPECT_EQ(base->GetNextReplyNum(), 0);
  EXPECT_EQ(base->GetMsgIdText(), "");
}

TEST_F(SquishReadTest, TheMailScanFindsUnreceivedMailToNameOrAlias) {
  Layout layout;
  const struct {
    const char* to;
    uint32_t attr;
  } messages[] = {
      {"John Doe", 0},                    // 1: hit
      {"Someone Else", 0},                // 2
      {"JOHN DOE", kSquishAttrReceived},  // 3: received
      {"jd", 0},                          // 4: the alias, other case
      {"John Doex", 0},                   // 5
      {"john doe", 0},                    // 6: hit
  };
  for (const auto& want : messages) {
    Message m;
    m.to = want.to;
    m.attr = want.attr;
    layout.items.push_back(MessageItem(m));
  }
  WriteBase(Build(layout));
  auto base = Open();
  std::vector<int32_t> hits;
  for (base->BeginMailScan("John Doe", "JD"); base->MailScanHit(); base->NextMailScan()) {
    hits.push_back(base->GetMsgNumber());
    EXPECT_EQ(support::UpperText(base->GetRecipientName()).substr(0, 1), "J");
  }
  EXPECT_EQ(hits, (std::vector<int32_t>{1, 4, 6}));
  EXPECT_FALSE(base->MailScanHit());
  EXPECT_FALSE(base->PositionValid());
}

TEST_F(SquishReadTest, TheHashPicksTheCandidatesOfTheMailScan) {
  Layout layout;
  Message wrong_hash;
  wrong_hash.to = "John Doe";
  wrong_hash.use_hash_override = true;
  wrong_hash.hash_override = 12345;
  layout.items.push_back(MessageItem(wrong_hash));
  Message right;
  right.to = "John Doe";
  layout.items.push_back(MessageItem(right));
  WriteBase(Build(layout));
  auto base = Open();
  base->BeginMailScan("john doe", "");
  ASSERT_TRUE(base->MailScanHit());
  EXPECT_EQ(base->GetMsgNumber(), 2);
}

TEST_F(SquishReadTest, RewriteHeaderWritesFlagsAndTheHashRule) {
  auto base = Create();
  ASSERT_EQ(Post(*base, "One", "x", "Reader"), 0);
  ASSERT_EQ(Post(*base, "Two", "x", "Reader"), 0);
  base->SeekFrom(1);
  base->ReadHeader();
  base->SetReceivedFlag(true);
  base->SetUnscannedFlag(false);
  base->RewriteHeader();
  EXPECT_FALSE(base->locked());
  std::vector<RawEntry> index = IndexOf(ReadSqi());
  EXPECT_EQ(index[0].hash, 0u);
  EXPECT_EQ(index[1].hash, Hash("Reader"));
  auto other = Open();
  other->SeekFrom(1);
  other->ReadHeader();
  EXPECT_TRUE(other->GetReceivedFlag());
  EXPECT_FALSE(other->GetUnscannedFlag());
  // Received mail whose header was rewritten is passed over by the scan.
  other->BeginMailScan("Reader", "");
  ASSERT_TRUE(other->MailScanHit());
  EXPECT_EQ(other->GetMsgNumber(), 2);
  // Unmarking it gives the hash back.
  base->SetReceivedFlag(false);
  base->RewriteHeader();
  EXPECT_EQ(IndexOf(ReadSqi())[0].hash, Hash("Reader"));
  EXPECT_TRUE(Consistent());
}

// The header is written back where it was read, with the frame's links as
// they are now: another node's save or delete since the read is kept.
TEST_F(SquishReadTest, RewriteHeaderKeepsWhatOtherNodesWroteSinceTheRead) {
  auto reader = Create();
  ASSERT_EQ(Post(*reader, "First", "a longer body than the one that follows", "Reader"), 0);
  reader->SeekFrom(1);
  reader->ReadHeader();  // the last frame now: no next link

  auto writer = Open();
  ASSERT_EQ(Post(*writer, "Second"), 0);  // links the first frame to it
  reader->SetReceivedFlag(true);
  reader->RewriteHeader();
  EXPECT_TRUE(Consistent());
  EXPECT_EQ(FrameAt(ReadSqd(), 256).next, IndexOf(ReadSqi())[1].ofs);

  // Deleted and its frame reused meanwhile: nothing is written over it.
  writer->SeekFrom(1);
  writer->ReadHeader();
  writer->DeleteMessage();
  ASSERT_EQ(Post(*writer, "Third", "short"), 0);
  ASSERT_EQ(IndexOf(ReadSqi())[1].ofs, 256);
  std::string sqd = ReadSqd();
  reader->SetSubjectText("Overwritten?");
  reader->RewriteHeader();
  EXPECT_EQ(ReadSqd(), sqd);
  EXPECT_TRUE(Consistent());
}

TEST_F(SquishReadTest, DeleteMessageLeavesThePosition) {
  WriteBase(Build(Messages(3)));
  auto base = Open();
  base->SeekFrom(2);
  base->ReadHeader();
  base->DeleteMessage();
  EXPECT_EQ(base->GetOrdinal(), 2);
  EXPECT_EQ(base->GetMsgNumber(), 3);
  EXPECT_EQ(base->CountMessages(), 2);
  EXPECT_TRUE(Consistent());
}

// A caller that holds the lock through LockBase may read between its saves
// and deletes: what it changed is in the copies until UnlockBase, so a seek
// or a mail scan must not put the index of the file in their place (which
// lost a saved message, or brought a deleted one back over a free frame).
TEST_F(SquishReadTest, SeekingUnderTheCallersLockKeepsWhatItChanged) {
  struct Case {
    const char* what;
    bool save;  // else delete message 1
    bool scan;  // else SeekFrom
  };
  const Case cases[] = {{"save, seek", true, false},
                        {"save, mail scan", true, true},
                        {"delete, seek", false, false},
                        {"delete, mail scan", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBase(Build(Messages(3)));
    auto base = Open();
    ASSERT_TRUE(base->LockBase());
    if (c.save) {
      ASSERT_EQ(Post(*base, "Under the lock"), 0);
    } else {
      base->SeekFrom(1);
      base->ReadHeader();
      base->DeleteMessage();
    }
    if (c.scan) {
      base->BeginMailScan("Some User", "");
      EXPECT_TRUE(base->MailScanHit());
    } else {
      base->SeekFrom(0);
    }
    EXPECT_EQ(base->GetMsgNumber(), c.save ? 1 : 2);
    EXPECT_TRUE(base->UnlockBase());

    std::vector<int32_t> numbers;
    std::vector<std::string> subjects;
    auto fresh = Open();
    for (fresh->SeekFrom(0); fresh->PositionValid(); fresh->SeekNextMsg()) {
      fresh->ReadHeader();
      numbers.push_back(fresh->GetMsgNumber());
      subjects.push_back(fresh->GetSubjectText());
    }
    if (c.save) {
      EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4}));
      EXPECT_EQ(subjects.back(), "Under the lock");
    } else {
      EXPECT_EQ(numbers, (std::vector<int32_t>{2, 3}));
    }
    EXPECT_TRUE(Consistent());
  }
}

TEST_F(SquishReadTest, CountMessagesReadsTheFile) {
  auto base = Create();
  EXPECT_EQ(base->CountMessages(), 0);
  auto other = Open();
  ASSERT_EQ(Post(*other, "One"), 0);
  ASSERT_EQ(Post(*other, "Two"), 0);
  EXPECT_EQ(base->CountMessages(), 2);
  EXPECT_EQ(base->GetActiveCount(), 2);
  EXPECT_EQ(base->base_header().num_msg, 0);  // the copy is not what counts
  SquishMessageBase missing;
  missing.SetBasePath(dir_ / "none");
  EXPECT_EQ(missing.CountMessages(), 0);
}

TEST_F(SquishReadTest, LastReadValuesLiveAtFourTimesTheKey) {
  testkit::WriteHostFile(Sql(), std::string(16, '\x11'));
  auto base = Make();
  EXPECT_EQ(base->GetLastReadFor(10), 0);
  EXPECT_EQ(base->GetLastReadFor(3), 0x11111111);
  base->SetLastReadFor(10, 0x01020304);
  std::string sql = testkit::ReadHostFile(Sql());
  ASSERT_EQ(sql.size(), 44u);
  EXPECT_EQ(sql.substr(16, 24), std::string(24, '\0'));
  EXPECT_EQ(Get32(sql, 40), 0x01020304u);
  EXPECT_EQ(base->GetLastReadFor(10), 0x01020304);
  base->SetLastReadFor(0, -1);
  EXPECT_EQ(base->GetLastReadFor(0), -1);
  EXPECT_EQ(testkit::ReadHostFile(Sql()).size(), 44u);
  // Keys no file can hold read as 0 and write nothing.
  base->SetLastReadFor(-1, 5);
  base->SetLastReadFor(0x40000000, 5);
  EXPECT_EQ(base->GetLastReadFor(-1), 0);
  EXPECT_EQ(base->GetLastReadFor(0x40000000), 0);
  EXPECT_EQ(testkit::ReadHostFile(Sql()).size(), 44u);
}

TEST_F(SquishReadTest, AMissingLastReadFileReadsZeroAndIsMadeOnWriting) {
  auto base = Make();
  EXPECT_EQ(base->GetLastReadFor(0), 0);
  base->SetLastReadFor(2, 7);
  std::string sql = testkit::ReadHostFile(Sql());
  ASSERT_EQ(sql.size(), 12u);
  EXPECT_EQ(Get32(sql, 8), 7u);
}

}  // namespace

}  // namespace msgbase
