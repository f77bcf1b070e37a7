// Reading *.MSG messages: header dates, kludge lines, the text by character
// and by line, and what a message that cannot be had reads as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/fido/fido_message_base.h"
#include "msgbase/fido/fido_test_support.h"
#include "msgbase/fido/msg_date.h"
#include "platform/dos_os.h"
#include "platform/file_faults.h"

namespace msgbase {

// The two operations of the format that no caller in the program uses.
class FidoMessageBaseTestPeer {
 public:
  static void SetDefaultZone(FidoMessageBase& base, uint16_t zone) { base.SetDefaultZone(zone); }
  // Steps over at most one LF and then at most one ^A from the current text position; when neither
  // is there the position stays where it is.
  static void SkipKludgeStart(FidoMessageBase& base) { base.SkipKludgeStart(); }
};

namespace {

using fido_test::FidoTest;
using fido_test::MessageBytes;
using fido_test::MessageWithText;

// Each test writes its own message files, and most then read through a base of their own. The text
// position stands at the first text byte after ReadHeader, although the kludge scan has by then
// walked the whole text, so a test can read lines at once.
class FidoReadTest : public FidoTest {
 protected:
  // A base standing on message 1, whose file holds bytes.
  std::unique_ptr<FidoMessageBase> Reading(const std::string& bytes) {
    Put("1.MSG", bytes);
    auto base = OpenedBase();
    base->SetPosition(1);
    base->ReadHeader();
    // EXPECT and not ASSERT: an ASSERT returns without a value, which a helper that hands back the
    // base cannot do.
    EXPECT_EQ(base->status(), 0);
    return base;
  }
};

// Dates come out month first: "05 Mar 96" gives "03-05-96". A month name that is not known still
// parses, as month 00, and blanks in day and hour turn into zeros. Only a field that fits no
// layout makes the parser fail, and ReadHeader then puts in the fixed pair "09-06-89" and "19:76",
// as in the last two cases.
TEST_F(FidoReadTest, TheFourDateLayoutsAndTheUnreadableOnes) {
  struct Case {
    std::string field;
    const char* date;
    const char* time;
  } cases[] = {
      {"05 Mar 96  14:07:00", "03-05-96", "14:07"},  {"05 Mar 96 14:07:00", "03-05-96", "14:07"},
      {"Tue  5 Mar 96 14:07", "03-05-96", "14:07"},  {"05-03-1996 14:07", "03-05-96", "14:07"},
      {"05 xyz 96  14:07:00", "00-05-96", "14:07"},  {" 9 dec 96   9:05:00", "12-09-96", "09:05"},
      {"05 Mar 96  14:07:00X", "03-05-96", "14:07"},  // 20 characters, no NUL
      {"ab cde fg  hi:jk", "00-ab-fg", "hi:jk"},      // nothing else is checked
      {std::string(20, '\0'), "00-00-00", "00000"},   // twenty blanks: the first layout
      {"1996-03-05 14:07", "09-06-89", "19:76"},     {"5 Mar 96 14:07", "09-06-89", "19:76"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The text is a lone NUL, so the kludge scan ends on its first byte and only the date field
    // differs from case to case.
    auto base = Reading(MessageBytes("a", "b", "c", c.field, 0, std::string(1, '\0')));
    EXPECT_EQ(base->GetDateText(), c.date);
    EXPECT_EQ(base->GetTimeText(), c.time);
  }
}

// A kludge counts only when ^A starts the line, after one LF at most, and a CR ends it. So INTL
// behind "see " is passed over, and INTL as the last line without a CR never reaches the parser,
// while MSGID after CR LF does.
TEST_F(FidoReadTest, KludgeLinesGiveZonesPointsDirectAndMsgId) {
  struct Case {
    const char* name;
    // Where the letter after ^A is also a hex digit, as in FMPT and FLAGS, the literal is split in
    // two: "\x01F" in one piece would be read as a single longer escape.
    std::string text;
    // The destination stands first in INTL: "2:250/10 1:100/20" gives destination zone 2 and
    // origin zone 1. A zone of 1 elsewhere is the default left in place; 0 means that INTL was
    // parsed but named no zone.
    uint16_t dest_zone, orig_zone, dest_point, orig_point;
    bool direct;
    std::string msg_id;
  } cases[] = {
      {"INTL", "Hello\r\x01INTL 2:250/10 1:100/20\r", 2, 1, 0, 0, false, ""},
      {"INTL in lower case", "\x01intl 3:1/1 4:2/2\r", 3, 4, 0, 0, false, ""},
      {"INTL without zones", "\x01INTL 1/1 x:2/2\r", 0, 0, 0, 0, false, ""},
      {"INTL as the last line without CR", "\x01INTL 2:1/1 3:1/1", 1, 1, 0, 0, false, ""},
      {"INTL inside a line", "see \x01INTL 2:1/1 3:1/1\r", 1, 1, 0, 0, false, ""},
      {"TOPT and FMPT",
       "\x01TOPT 5\r\x01"
       "FMPT 7\r",
       1, 1, 5, 7, false, ""},
      {"TOPT not a number", "\x01TOPT x\r", 1, 1, 0, 0, false, ""},
      {"FLAGS with DIR",
       "\x01"
       "FLAGS CRA DIR\r",
       1, 1, 0, 0, true, ""},
      {"FLAGS without DIR",
       "\x01"
       "FLAGS CRA\r",
       1, 1, 0, 0, false, ""},
      {"MSGID after CR LF", "\r\n\x01MSGID: 2:250/10 12ab34ef\r", 1, 1, 0, 0, false,
       "2:250/10 12ab34ef"},
      {"no kludges", "Just text\rand more\r", 1, 1, 0, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto base = Reading(MessageWithText(c.text));
    support::FidoAddress dest, orig;
    base->GetDestAddress(dest);
    base->GetOrigAddress(orig);
    EXPECT_EQ(dest.zone, c.dest_zone);
    EXPECT_EQ(orig.zone, c.orig_zone);
    EXPECT_EQ(dest.point, c.dest_point);
    EXPECT_EQ(orig.point, c.orig_point);
    EXPECT_EQ(base->GetDirectFlag(), c.direct);
    EXPECT_EQ(base->GetMsgIdText(), c.msg_id);
  }
}

// Node and net come from the header words, the zone from the default, since there is no INTL line
// here.
TEST_F(FidoReadTest, AddressesComeFromTheHeaderAndTheDefaultZone) {
  msg::Header h;
  h.dest_node = 20, h.dest_net = 100, h.orig_node = 10, h.orig_net = 250;
  h.dest_zone = 9, h.orig_zone = 9, h.dest_point = 9, h.orig_point = 9;  // never read back
  Put("1.MSG", msg::HeaderBytes(h) + std::string(1, '\0'));
  auto base = OpenedBase();
  // Must come before ReadHeader, which copies the default zone into both addresses; a later change
  // would not reach a header already read.
  FidoMessageBaseTestPeer::SetDefaultZone(*base, 3);
  base->SetPosition(1);
  base->ReadHeader();
  support::FidoAddress dest, orig;
  base->GetDestAddress(dest);
  base->GetOrigAddress(orig);
  EXPECT_EQ(support::AddressToText(dest), "3:100/20");
  EXPECT_EQ(support::AddressToText(orig), "3:250/10");
}

// A full line goes back to its last blank. With limit 10, "abc defghijkl" first fills up as "abc
// defghi", is cut after the blank at index 3, loses that blank and gives "abc"; the next call
// starts at "d". With no blank to go back to, the line is cut at the limit.
TEST_F(FidoReadTest, ReadLineWrapsCutsAndAlwaysMovesOn) {
  struct Line {
    std::string text;
    // False only for a line ended by a CR. A soft return, a full line and a text that runs out all
    // leave it true.
    bool cut;
  };
  struct Case {
    const char* name;
    std::string text;
    uint16_t max_len;
    // In the case "abcde  fghij" with limit 5, the second call drops the first blank, fills up
    // with " fghi" and is cut after the remaining blank. That is then trimmed, which leaves an
    // empty line. The third call takes "fghij" and is full before it sees the CR, so a fourth,
    // empty line ends the paragraph.
    std::vector<Line> lines;  // then an empty line at the text end
  } cases[] = {
      {"wrap at the last blank", "abc defghijkl", 10, {{"abc", true}, {"defghijkl", true}}},
      {"no blank: cut at the limit", "abcdefghijkl", 10, {{"abcdefghij", true}, {"kl", true}}},
      {"CR ends, kludges included",
       "Hello\r\x01INTL 2:250/10 1:100/20\r",
       79,
       {{"Hello", false}, {"\x01INTL 2:250/10 1:100/20", false}}},
      {"soft return", "soft\x8Dreturn\r", 79, {{"soft", true}, {"return", false}}},
      {"LF is no line end", "a\nb\r\nc\r", 79, {{"ab", false}, {"c", false}}},
      {"trailing blanks go", "abc   \r", 79, {{"abc", false}}},
      {"empty lines", "\r\r", 79, {{"", false}, {"", false}}},
      {"a continued line drops its leading blank once",
       "abcde  fghij\r",
       5,
       {{"abcde", true}, {"", true}, {"fghij", true}, {"", false}}},
      {"a word longer than the limit after a wrap",
       "aaaa bbbbbbbbbbbbbbbbbbbbbbbb\r",
       10,
       {{"aaaa", true}, {"bbbbbbbbbb", true}, {"bbbbbbbbbb", true}, {"bbbb", false}}},
      {"limit 0 still moves", "ab\r", 0, {{"a", true}, {"b", true}, {"", false}}},
      {"limit above 254",
       std::string(300, 'x'),
       1000,
       {{std::string(254, 'x'), true}, {std::string(46, 'x'), true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto base = Reading(MessageWithText(c.text));
    for (const Line& want : c.lines) {
      // The end flag is set only by a read that starts at the text end, so it is still false after
      // the last line has been returned. It takes one more call, with an empty result, to raise
      // it.
      EXPECT_FALSE(base->AtTextEnd());
      EXPECT_EQ(base->ReadLine(c.max_len), want.text);
      EXPECT_EQ(base->LineWasCut(), want.cut) << want.text;
    }
    EXPECT_EQ(base->ReadLine(c.max_len), "");
    EXPECT_TRUE(base->AtTextEnd());
  }
}

TEST_F(FidoReadTest, BytesAfterTheEndingNulAreNoText) {
  // The length 13 is given because a string built from the literal alone would stop at the NUL.
  // The scan puts the text end on that NUL, so the first ReadLine asks for three bytes and never
  // sees "xyz".
  auto base = Reading(MessageBytes("a", "b", "c", "", 0, std::string("abc\0xyz\rmore\r", 13)));
  EXPECT_EQ(base->ReadLine(79), "abc");
  EXPECT_EQ(base->ReadLine(79), "");
  EXPECT_TRUE(base->AtTextEnd());
}

TEST_F(FidoReadTest, ReadCharStopsAtTheNul) {
  auto base = Reading(MessageWithText("ab"));
  EXPECT_EQ(base->ReadChar(), 'a');
  EXPECT_EQ(base->ReadChar(), 'b');
  EXPECT_FALSE(base->AtTextEnd());
  EXPECT_EQ(base->ReadChar(), '\0');
  EXPECT_TRUE(base->AtTextEnd());
  // A read at the end does not move the position, so it can be repeated with the same result.
  EXPECT_EQ(base->ReadChar(), '\0');
  // Puts the position back to the first text byte and clears the end flag; the file is not opened
  // again.
  base->BeginTextRead();
  EXPECT_FALSE(base->AtTextEnd());
  EXPECT_EQ(base->ReadChar(), 'a');
}

TEST_F(FidoReadTest, TextPositionAndKludgeStart) {
  auto base = Reading(MessageWithText("\n\x01PID: x\rbody\r"));
  EXPECT_EQ(base->GetTextPosition(), 190);
  FidoMessageBaseTestPeer::SkipKludgeStart(*base);
  // The text starts at 190, behind the header; the LF and the ^A take the position to 192.
  EXPECT_EQ(base->GetTextPosition(), 192);
  EXPECT_EQ(base->ReadLine(79), "PID: x");
  // ReadLine leaves the position behind the CR it took, so this is 192 plus the seven bytes of
  // "PID: x" and its CR, 199.
  const int32_t body = base->GetTextPosition();
  EXPECT_EQ(base->ReadLine(79), "body");
  base->SetTextPosition(body);
  EXPECT_EQ(base->ReadChar(), 'b');
}

// SetTextPosition takes any number; reading from there must neither
// overflow nor read outside the text.
TEST_F(FidoReadTest, ReadingFromAnyTextPositionStaysInRange) {
  auto base = Reading(MessageWithText("abc\r"));
  // The text takes bytes 190 to 193, so 193 is its CR, 194 the text end and 195 lies past it. From
  // INT32_MIN the distance to the text end is 2147483842, more than 32 bits with a sign can hold;
  // ReadLine works it out in 64 bits before it limits the chunk to 255.
  for (int32_t p : {INT32_MIN, INT32_MIN + 1, -1, 0, 193, 194, 195, INT32_MAX}) {
    SCOPED_TRACE(p);
    base->SetTextPosition(p);
    const std::string line = base->ReadLine(79);
    // Only the length is checked, since a position below 190 is not in the text and no particular
    // result is asked of it.
    EXPECT_LE(line.size(), 79u);
    base->SetTextPosition(p);
    (void)base->ReadChar();
    base->SetTextPosition(p);
    FidoMessageBaseTestPeer::SkipKludgeStart(*base);
  }
  base->BeginTextRead();
  EXPECT_EQ(base->ReadLine(79), "abc");
}

TEST_F(FidoReadTest, ReadBodyLineSkipsKludges) {
  auto base = Reading(MessageWithText("\x01PID: x\r\x01MSGID: 1:1/1 1\rbody\r\x01last"));
  // One call passes over both leading kludge lines before it returns.
  EXPECT_EQ(base->ReadBodyLine(79), "body");
  // The text end shows only on the read after the last line: a kludge as
  // the last line is skipped like the others.
  EXPECT_EQ(base->ReadBodyLine(79), "");
  EXPECT_TRUE(base->AtTextEnd());
}

TEST_F(FidoReadTest, HeaderGetters) {
  msg::Header h;
  // The name fills the field to its last byte. The getter takes at most 35 characters, so one N is
  // lost below; the subject is held to 71 in the same way.
  const std::string long_name(36, 'N');  // no NUL in the field
  std::copy(long_name.begin(), long_name.end(), h.sender.begin());
  const std::string to = "Joe User";
  std::copy(to.begin(), to.end(), h.recipient.begin());
  std::fill(h.subject.begin(), h.subject.end(), 'S');
  // 65535 is the highest value a header word can hold. The getter returns it as a 32-bit number,
  // so it must not come back as -1.
  h.cost = 77, h.reply_to = 65535, h.first_reply = 12;
  Put("1.MSG", msg::HeaderBytes(h) + std::string(1, '\0'));
  auto base = OpenedBase();
  base->SeekFrom(1);
  base->ReadHeader();
  EXPECT_EQ(base->GetSenderName(), std::string(35, 'N'));
  EXPECT_EQ(base->GetRecipientName(), to);
  EXPECT_EQ(base->GetSubjectText(), std::string(71, 'S'));
  EXPECT_EQ(base->GetCostValue(), 77);
  EXPECT_EQ(base->GetReplyToNum(), 65535);
  EXPECT_EQ(base->GetFirstReplyNum(), 12);
  EXPECT_EQ(base->GetNextReplyNum(), 0);
  EXPECT_EQ(base->GetUnscannedFlag(), true);
  EXPECT_EQ(base->GetSubAreaNum(), 0);
  EXPECT_EQ(base->GetDisplayNumber(), 1);
  EXPECT_EQ(base->GetOrdinal(), 1);
  EXPECT_FALSE(base->GetDeletedFlag());
}

TEST_F(FidoReadTest, AMissingMessageReadsAsEmpty) {
  Put("1.MSG", MessageWithText("one"));
  // Sender, subject, date, attributes and text are all filled, so anything left over from this
  // message would show in the checks after the miss.
  Put("2.MSG", MessageBytes("From", "To", "Subject", "05 Mar 96  14:07:00", 0x0101, "text\r"));
  auto base = OpenedBase();
  base->SetPosition(2);
  base->ReadHeader();  // a message open before the miss must not show through
  base->SetPosition(7);
  // A position can be valid with no file behind it: only messages 1 and 2 exist. GetDeletedFlag
  // asks for the file itself.
  EXPECT_TRUE(base->PositionValid());
  EXPECT_TRUE(base->GetDeletedFlag());
  base->ReadHeader();
  EXPECT_EQ(base->status(), kFidoNoMessageFile);
  EXPECT_EQ(base->GetSenderName(), "");
  EXPECT_EQ(base->GetSubjectText(), "");
  EXPECT_EQ(base->GetDateText(), "");
  EXPECT_FALSE(base->GetLocalFlag());
  // After a failed open the text end is 0 while the position is 190, so both text readers stop
  // before they touch a file.
  EXPECT_EQ(base->ReadLine(79), "");
  EXPECT_TRUE(base->AtTextEnd());
  EXPECT_EQ(base->ReadChar(), '\0');
}

// A file that will not open for writing (read-only, or held by another
// tool) is still read; changes to it then go nowhere, and the base moves on.
TEST_F(FidoReadTest, AMessageThatWillNotOpenForWritingIsStillRead) {
  Put("1.MSG", MessageBytes("From", "Joe", "Subject", "05 Mar 96  14:07:00", 0x0100, "locked\r"));
  Put("2.MSG", MessageWithText("free"));
  auto base = OpenedBase();
  // Every attempt of the retrying read/write open is refused with 5.
  for (int nth = 1; nth <= 150; ++nth)
    dos::ArmFault({dos::FileCall::kOpen, "1.msg", nth, 5, false});
  base->SetPosition(1);
  base->ReadHeader();
  EXPECT_EQ(base->status(), 0);
  EXPECT_EQ(base->GetSenderName(), "From");
  EXPECT_EQ(base->ReadLine(79), "locked");
  base->SetReceivedFlag(true);
  // The getter reads the attribute word back through the file opened for reading only, so it shows
  // that the setter changed nothing.
  EXPECT_FALSE(base->GetReceivedFlag());
  base->SetPosition(2);
  base->ReadHeader();
  EXPECT_EQ(base->status(), 0);
  EXPECT_EQ(base->ReadLine(79), "free");
  // The base has to let go of its files before the bytes on disk are compared.
  base.reset();
  EXPECT_EQ(Get("1.MSG"),
            MessageBytes("From", "Joe", "Subject", "05 Mar 96  14:07:00", 0x0100, "locked\r"));
}

TEST_F(FidoReadTest, AMessageThatWillNotOpenAtAllReads1000) {
  Put("1.MSG", MessageWithText("x"));
  auto base = OpenedBase();
  // ReadHeader tries reading and writing first, then reading only. Both opens must fail with the
  // file still there to give kFidoOpenFailed; if the first alone failed, the status would be 0, as
  // in the test above.
  dos::ArmFault({dos::FileCall::kOpen, "1.msg", 1, 4, true});
  base->SetPosition(1);
  base->ReadHeader();
  EXPECT_EQ(base->status(), kFidoOpenFailed);
  EXPECT_EQ(base->GetSenderName(), "");
}

TEST_F(FidoReadTest, SettersWhileReadingChangeTheFileInPlace) {
  const std::string original =
      MessageBytes("From", "Joe", "Subject", "05 Mar 96  14:07:00", 0x0101, "text\r");
  Put("1.MSG", original);
  auto base = OpenedBase();
  base->SetPosition(1);
  base->ReadHeader();
  base->SetReceivedFlag(true);
  EXPECT_TRUE(base->GetReceivedFlag());
  base->RewriteHeader();  // nothing left to do
  base->SeekNextMsg();
  base->ReadHeader();  // closes message 1
  std::string want = original;
  // The low attribute byte goes from 0x01 to 0x05: the received bit is added, and the bits already
  // set and all other bytes stay.
  want[186] = 0x05;
  EXPECT_EQ(Get("1.MSG"), want);
}

TEST_F(FidoReadTest, ReadingLeavesTheFileAsItWas) {
  // The text has a kludge line and a last line without a CR, so the scan, the wrapping and the
  // text end are all gone through before the compare.
  const std::string original = MessageWithText("Hello\r\x01INTL 2:250/10 1:100/20\rbye");
  auto base = Reading(original);
  while (!base->AtTextEnd()) base->ReadLine(5);
  base->GetSenderName();
  base->GetPrivateFlag();
  base.reset();
  EXPECT_EQ(Get("1.MSG"), original);
}

TEST_F(FidoReadTest, ReadHeaderDiscardsAComposeFile) {
  Put("1.MSG", MessageWithText("x"));
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "an unnamed file" : "a compose file");
    dos::os::SimulateNoUnnamedFilesForTests(!unnamed);
    auto base = OpenedBase();
    base->BeginNewMessage();
    base->PutLine("never saved");
    // An unnamed file does not show in the directory, so only 1.MSG is listed; a named compose
    // file is the second entry.
    EXPECT_EQ(testkit::ListHostDir(dir_.path()).size(), unnamed ? 1u : 2u);
    base->SetPosition(1);
    // ReadHeader drops the message being composed before it opens the one to read.
    base->ReadHeader();
    EXPECT_EQ(testkit::ListHostDir(dir_.path()), std::vector<std::string>{"1.MSG"});
    EXPECT_NE(base->SaveMessage(), 0);  // nothing is being composed any more
    EXPECT_EQ(Get("1.MSG"), MessageWithText("x"));
  }
}

}  // namespace

}  // namespace msgbase
