// Reading JAM bases written by this system and by other JAM software (built
// here from the file layout): seeking, headers, kludge lines and text lines.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_test_fixture.h"
#include "support/address.h"

using support::AddressToText;
using support::FidoAddress;

namespace msgbase {

namespace {

using jamtest::Message;
using jamtest::MessageTo;
using Lines = std::vector<std::pair<std::string, bool>>;  // line, LineWasCut

// Brings in the shared fixture, whose Path, OpenJam and Post the cases below use.
class JamRead : public jamtest::JamTest {};

// The message numbers a walk visits, by header read at each stop.
std::vector<int32_t> WalkNumbers(JamMessageBase& base, bool forward) {
  std::vector<int32_t> seen;
  if (forward)
    base.SeekFrom(0);
  else {
    base.SeekFrom(base.GetHighestNumber());
    // If the highest number belongs to a deleted message, SeekFrom finds nothing at or after it,
    // and one step back lands on the last live one.
    if (!base.PositionValid()) base.SeekPrevMsg();
  }
  // The cap ends a walk that never leaves the base; the comparison with the expected numbers then
  // fails instead of the test hanging.
  while (base.PositionValid() && seen.size() < 100000) {
    base.ReadHeader();
    seen.push_back(base.GetMsgNumber());
    if (forward)
      base.SeekNextMsg();
    else
      base.SeekPrevMsg();
  }
  return seen;
}

// Reads from the start of the text, as BeginTextRead rewinds it. LineWasCut speaks of the line
// read last, so it is asked right after each ReadLine.
Lines ReadAllLines(MessageBase& base, uint16_t max_len) {
  Lines lines;
  base.BeginTextRead();
  // The cap turns a reader that makes no progress into a failed expectation below.
  for (int calls = 0; !base.AtTextEnd() && calls < 1000; ++calls) {
    std::string line = base.ReadLine(max_len);
    lines.emplace_back(line, base.LineWasCut());
  }
  EXPECT_TRUE(base.AtTextEnd()) << "the reader did not get to the end";
  return lines;
}

// The steps run one after another on the same object, each starting where the one before left it.
// Being past either end is a state a step back can leave, and a start below the first message
// counts as the first.
TEST_F(JamRead, SeekingPassesOverDeletedEntries) {
  jamtest::Base fixture;
  for (const char* to : {"A", "B", "C"}) fixture.messages.push_back(MessageTo(to, "x\r"));
  fixture.messages[1].deleted = true;
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  struct Step {
    const char* what;
    void (*move)(JamMessageBase&);
    int32_t number;  // 0: no valid position
  } steps[] = {
      {"SeekFrom(1)", [](JamMessageBase& b) { b.SeekFrom(1); }, 1},
      {"next skips 2", [](JamMessageBase& b) { b.SeekNextMsg(); }, 3},
      {"next past the highest", [](JamMessageBase& b) { b.SeekNextMsg(); }, 0},
      {"back from beyond", [](JamMessageBase& b) { b.SeekPrevMsg(); }, 3},
      {"back skips 2", [](JamMessageBase& b) { b.SeekPrevMsg(); }, 1},
      {"back below the first", [](JamMessageBase& b) { b.SeekPrevMsg(); }, 0},
      {"SeekFrom(0)", [](JamMessageBase& b) { b.SeekFrom(0); }, 1},
      {"SeekFrom(2)", [](JamMessageBase& b) { b.SeekFrom(2); }, 3},
      {"SeekFrom(4)", [](JamMessageBase& b) { b.SeekFrom(4); }, 0},
      {"SeekFrom(-5)", [](JamMessageBase& b) { b.SeekFrom(-5); }, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.move(*base);
    EXPECT_EQ(base->PositionValid(), s.number != 0);
    if (s.number != 0) {
      base->ReadHeader();
      EXPECT_EQ(base->GetMsgNumber(), s.number);
    }
  }
  // The deleted message drops out of both counts but keeps its number, so the highest stays 3.
  EXPECT_EQ(base->CountMessages(), 2);
  EXPECT_EQ(base->GetActiveCount(), 2);
  EXPECT_EQ(base->GetHighestNumber(), 3);
  EXPECT_EQ(base->GetSubAreaNum(), 0);
}

TEST_F(JamRead, IndexWindowHoldsAcrossLongBases) {
  jamtest::Base fixture;
  // With this base number, message i of the loop has number 50 + i, and the last of the 1200 has
  // 1249.
  fixture.base_msg_num = 50;
  std::vector<int32_t> live;
  for (int i = 0; i < 1200; ++i) {
    std::string recipient = "R";
    recipient += std::to_string(i);
    Message m = MessageTo(recipient, "t\r");
    int32_t number = 50 + i;
    // Every seventh message and a run longer than the window are deleted; one
    // has no recipient (its entry's CRC is 0xFFFFFFFF), and the walks still
    // stand on it: only deleting empties an entry.
    m.deleted = i % 7 == 3 || (i >= 540 && i < 1140);
    // 20 % 7 is 6, so this one is not deleted. Its number is 70, the one looked up at the end.
    if (i == 20) m.subfields.clear();
    if (!m.deleted) live.push_back(number);
    fixture.messages.push_back(m);
  }
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  EXPECT_EQ(base->GetHighestNumber(), 1249);
  EXPECT_EQ(WalkNumbers(*base, true), live);
  std::vector<int32_t> backwards(live.rbegin(), live.rend());
  // Walking back must meet the same messages, also across the 600 deleted in a row from i = 540 to
  // 1139.
  EXPECT_EQ(WalkNumbers(*base, false), backwards);
  // A message without a recipient is still there for whoever goes to it.
  base->SetPosition(70);
  base->ReadHeader();
  EXPECT_EQ(base->GetMsgNumber(), 70);
  EXPECT_EQ(base->GetRecipientName(), "");
}

// A message as another JAM program writes it: subfields this system never
// writes, unknown identifiers, and a text without a final CR.
Message ForeignMessage(uint32_t attribute) {
  Message m;
  // The order matters to the cases that use this: kludge lines come out in subfield order, and the
  // names under 9 and 11 come after the subject they may replace.
  m.subfields = {{0, "1:2/3.4@fidonet"},
                 {1, "5:6/7"},
                 {2, "Sender Name"},
                 {3, "Recipient"},
                 {4, "1:2/3 abcd1234"},
                 {5, "1:2/3 00001111"},
                 {6, "The subject"},
                 {7, "OtherTool 2.0"},
                 {8, "1:2/3 @20240101.120000 OtherTool"},
                 {9, "FILE.ZIP"},
                 {11, "REQ.TXT"},
                 {2000, "TZUTC: 0100"},
                 {12345, "an identifier nobody knows"},
                 {2001, "2/3 4/5"},
                 {1000, "another"},
                 {2002, "2/3"},
                 {2003, "DIR IMM"}};
  // With no CR at the end, the last line is reported as cut.
  m.text = "First line\rSecond line";
  m.attribute = attribute;
  m.reply_to = 11;
  m.reply_first = 12;
  m.reply_next = 13;
  m.cost = 0x12345;
  return m;
}

TEST_F(JamRead, ForeignMessageReadsWithAllItsSubfields) {
  jamtest::Base fixture;
  // The three bits are local, private and crash in the JAM attribute word, checked through their
  // getters below.
  fixture.messages.push_back(ForeignMessage(0x00000001 | 0x00000004 | 0x00000100));
  jamtest::WriteBase(Path("foreign"), fixture);
  auto base = OpenJam(Path("foreign"));
  base->SeekFrom(1);
  base->ReadHeader();
  EXPECT_EQ(base->status(), 0);
  EXPECT_EQ(base->GetMsgNumber(), 1);
  EXPECT_EQ(base->GetDisplayNumber(), 1);
  EXPECT_EQ(base->GetSenderName(), "Sender Name");
  EXPECT_EQ(base->GetRecipientName(), "Recipient");
  EXPECT_EQ(base->GetSubjectText(), "The subject");
  // ForeignMessage sets no date, so this and the time come from the fixture.
  EXPECT_EQ(base->GetDateText(), "03-05-96");
  EXPECT_EQ(base->GetTimeText(), "14:07");
  EXPECT_EQ(base->GetMsgIdText(), "1:2/3 abcd1234");
  EXPECT_EQ(base->GetReplyToNum(), 11);
  EXPECT_EQ(base->GetFirstReplyNum(), 12);
  EXPECT_EQ(base->GetNextReplyNum(), 13);
  // The stored cost is 0x12345; the getter gives its low 16 bits.
  EXPECT_EQ(base->GetCostValue(), 0x2345);
  FidoAddress orig, dest;
  base->GetOrigAddress(orig);
  base->GetDestAddress(dest);
  // The subfield read 1:2/3.4@fidonet; the domain is not part of the address text.
  EXPECT_EQ(AddressToText(orig), "1:2/3.4");
  EXPECT_EQ(AddressToText(dest), "5:6/7");
  EXPECT_TRUE(base->GetLocalFlag());
  EXPECT_TRUE(base->GetPrivateFlag());
  EXPECT_TRUE(base->GetCrashFlag());
  EXPECT_FALSE(base->GetReceivedFlag());
  EXPECT_FALSE(base->GetDeletedFlag());
  EXPECT_TRUE(base->GetUnscannedFlag());
  EXPECT_FALSE(base->GetIsReceiptFlag());
  // Names, addresses and the subject go to fields of their own and identifiers 12345 and 1000 are
  // passed over, so eight of the seventeen subfields show as lines. The file names under 9 and 11
  // have no effect either, as their flags are off.
  EXPECT_EQ(ReadAllLines(*base, 79), (Lines{{"\x01MSGID: 1:2/3 abcd1234", false},
                                            {"\x01REPLY: 1:2/3 00001111", false},
                                            {"\x01PID: OtherTool 2.0", false},
                                            {"\x01Via 1:2/3 @20240101.120000 OtherTool", false},
                                            {"\x01TZUTC: 0100", false},
                                            {"SEEN-BY: 2/3 4/5", false},
                                            {"\x01PATH: 2/3", false},
                                            {"\x01"
                                             "FLAGS: DIR IMM",
                                             false},
                                            {"First line", false},
                                            {"Second line", true}}));
  // Starts the same text again, this time through the reader that passes over kludge lines.
  base->BeginTextRead();
  // SEEN-BY carries no byte 1, so it is the first line the body reader keeps.
  EXPECT_EQ(base->ReadBodyLine(79), "SEEN-BY: 2/3 4/5");
  EXPECT_EQ(base->ReadBodyLine(79), "First line");
  EXPECT_EQ(base->ReadBodyLine(79), "Second line");
  EXPECT_TRUE(base->AtTextEnd());
}

TEST_F(JamRead, AttachedAndRequestedFileNamesStandForTheSubject) {
  // All three messages carry the same subfields, so the attribute alone decides.
  // InterpretSubfields first stores the subject and then overwrites it when the flag matches the
  // file name that follows.
  struct Case {
    const char* what;
    uint32_t attribute;
    const char* subject;
  } cases[] = {
      {"neither flag", 0x0, "The subject"},
      {"file attach", 0x2000, "FILE.ZIP"},
      {"file request", 0x1000, "REQ.TXT"},
  };
  jamtest::Base fixture;
  for (const Case& c : cases) fixture.messages.push_back(ForeignMessage(c.attribute));
  jamtest::WriteBase(Path("foreign"), fixture);
  auto base = OpenJam(Path("foreign"));
  int32_t number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    base->SetPosition(number++);
    base->ReadHeader();
    EXPECT_EQ(base->GetSubjectText(), c.subject);
  }
}

TEST_F(JamRead, LongSubfieldsAreCutToTheirFields) {
  Message m;
  m.subfields = {{3, std::string(300, 'r')},
                 {2, std::string(70, 's')},
                 {6, std::string(150, 'j')},
                 {2000, std::string(300, 'k')}};
  // Fifteen more kludges of 200 characters, one letter each from a to o, so that the line where
  // the room runs out can be told by its letter.
  for (int i = 0; i < 15; ++i)
    m.subfields.emplace_back(2000, std::string(200, static_cast<char>('a' + i)));
  m.text = "body\r";
  jamtest::Base fixture;
  fixture.messages.push_back(m);
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  base->SetPosition(1);
  base->ReadHeader();
  EXPECT_EQ(base->GetRecipientName(), std::string(65, 'r'));
  EXPECT_EQ(base->GetSenderName(), std::string(65, 's'));
  EXPECT_EQ(base->GetSubjectText(), std::string(100, 'j'));
  base->BeginTextRead();
  // Positions in the kludge text are negative and count up to the message text, so the start is
  // minus the length of the kludge text.
  EXPECT_EQ(base->GetTextPosition(), -2001);  // the kludge text is full
  // The limit of 255 is above the longest kludge line, 241 characters, so the reader itself cuts
  // nothing here.
  Lines lines = ReadAllLines(*base, 255);
  // The k line takes 1 + 240 + 1 = 242 bytes and the lines a to h take 8 times 202, together 1858.
  // Of the 2000 bytes before the last CR 142 are left, which is the byte 1 and 141 times i. The
  // lines j to o find no room, not even for a CR, so ten kludge lines and the body remain.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0].first, "\x01" + std::string(240, 'k'));
  EXPECT_EQ(lines[8].first, "\x01" + std::string(200, 'h'));
  // The line that no longer fits whole is cut, and still ends before the text.
  EXPECT_EQ(lines[9].first, "\x01" + std::string(141, 'i'));
  EXPECT_EQ(lines[10].first, "body");
}

TEST_F(JamRead, LinesAreCutAtBlanksAndSoftBreaks) {
  // Each word with its blank is 4 characters, so blanks stand at 3, 7 and so on up to 99. A limit
  // of 79 takes positions 0 to 78, whose last blank is at 75: the first line is 75 characters once
  // that blank goes, and the next starts at 76.
  std::string words;  // 100 characters: "w00 w01 ... "
  for (int i = 0; words.size() < 100; ++i)
    words += "w" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " ";
  words.resize(100);
  // The flag beside each line is false only where a CR ended it. A line that fills up exactly
  // stops before its CR is read, so it counts as cut and the CR then gives an empty line. A soft
  // break ends a line but leaves the flag true.
  struct Case {
    const char* what;
    std::string text;
    uint16_t max_len;
    Lines lines;
  } cases[] = {
      {"no CR at the end", "Hello", 79, {{"Hello", true}}},
      {"a long line cut at its last blank",
       words + "\r",
       79,
       {{words.substr(0, 75), true}, {words.substr(76, 23), false}}},
      {"exactly max_len, then the CR",
       "0123456789\rnext\r",
       10,
       {{"0123456789", true}, {"", false}, {"next", false}}},
      {"soft line break",
       "abc\x8D"
       "def\r",
       79,
       {{"abc", true}, {"def", false}}},
      {"LF and NUL are no characters", std::string("a\nb\0c\r", 6), 79, {{"abc", false}}},
      {"trailing blanks go", "abc   \r", 79, {{"abc", false}}},
      {"the blank a line was cut at goes", "aaaaa bbbb\r", 5, {{"aaaaa", true}, {"bbbb", false}}},
      // Regression: a continued word longer than a line used to come back as
      // an empty line forever.
      {"a word longer than a line always gets on",
       "aaaaabbbbbccc\r",
       5,
       {{"aaaaa", true}, {"bbbbb", true}, {"ccc", false}}},
      {"max_len 0 still gets on", "ab\r", 0, {{"a", true}, {"b", true}, {"", false}}},
      {"empty text", "", 79, {}},
  };
  jamtest::Base fixture;
  for (const Case& c : cases) fixture.messages.push_back(MessageTo("X", c.text));
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  // Message numbers follow the order of the cases, starting at 1.
  int32_t number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    base->SetPosition(number++);
    base->ReadHeader();
    EXPECT_EQ(ReadAllLines(*base, c.max_len), c.lines);
  }
}

// ReadLine as the reader's rules state it, one ReadChar at a time: what the
// line reader must give back, whatever way it takes through the text window.
struct ReferenceLine {
  std::string text;
  // True unless a CR ended the line, as LineWasCut reports it.
  bool cut = false;
};
// The caller keeps line_flag from one line to the next, in place of the flag the reader holds
// itself. It must be false at the start of a text.
ReferenceLine ReferenceReadLine(JamMessageBase& base, uint16_t max_len, bool& line_flag) {
  if (max_len == 0) max_len = 1;
  bool continued = line_flag;
  line_flag = true;
  std::string line;
  bool ended = false, have_blank = false;
  size_t blank_len = 0;
  int32_t after_blank = 0;
  while (!ended && line.size() < max_len && !base.AtTextEnd()) {
    char ch = base.ReadChar();
    if (ch == 0 || ch == '\n') continue;
    if (ch == '\r') {
      line_flag = false;
      ended = true;
    } else if (ch == static_cast<char>(0x8D)) {
      ended = true;
    } else if (ch == ' ' && continued && line.empty()) {
      // Just one blank is dropped: if two follow the cut, the second goes into the line.
      continued = false;
    } else {
      line += ch;
      if (ch == ' ') {
        have_blank = true;
        blank_len = line.size();
        // ReadChar has already moved on, so this is the position of the character after the blank.
        after_blank = base.GetTextPosition();
      }
    }
  }
  // A line that fills up just as the text ends is left whole: "ab cd" with a limit of 5 comes back
  // as it is and is not cut after "ab".
  if (!ended && !base.AtTextEnd() && line.size() >= max_len && have_blank) {
    line.resize(blank_len);
    base.SetTextPosition(after_blank);
  }
  size_t keep = line.find_last_not_of(' ');
  // A line of nothing but blanks finds no character to keep and ends up empty.
  line.resize(keep == std::string::npos ? 0 : keep + 1);
  return {line, line_flag};
}

// Texts of every byte the reader treats apart (blank, CR, LF, NUL, soft CR)
// among words, longer than the 4001-byte window so that lines cross it, read
// with limits from 1 to 255: each line, its cut flag and the position after
// it are those of the one-character-at-a-time rules.
TEST_F(JamRead, LinesAcrossTheTextWindowMatchTheCharacterRules) {
  // Repeats act as weights: 4 of the 19 characters are blanks and 2 are CRs. The explicit lengths
  // are needed for the NUL, which would otherwise end the literal.
  const std::string alphabet =
      std::string("aaaabbbbcc    \r\r\n", 17) + std::string("\0", 1) + "\x8D";
  // A fixed start value gives the same texts on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  jamtest::Base fixture;
  // Sizes on both sides of the 4001-byte window and of the 80 bytes ReadChar steps back when it
  // reloads. They count draws, not bytes: about one draw in 50 adds a word of up to 299
  // characters.
  const size_t lengths[] = {0, 1, 7, 80, 81, 4000, 4001, 4002, 9000, 12345};
  for (size_t length : lengths) {
    std::string text;
    for (size_t i = 0; i < length; ++i) {
      // Long words now and then, so that lines are cut without a blank too.
      bool word = next() % 50 == 0;
      text += word ? std::string(next() % 300, 'w')
                   : std::string(1, alphabet[next() % alphabet.size()]);
    }
    Message m = MessageTo("X", text);
    // The odd lengths, 1, 7, 81, 4001 and 12345, get a kludge line, so reading also passes from
    // the kludge text into the message text.
    if (length % 2 == 1) m.subfields.emplace_back(7, "Tool 1.0");  // kludge lines first
    fixture.messages.push_back(m);
  }
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  // A second object, because position and window belong to the object: the reference must not move
  // the reader under test.
  auto reference = OpenJam(Path("users"));
  for (int limit : {0, 1, 2, 5, 17, 79, 255}) {
    const auto max_len = static_cast<uint16_t>(limit);
    for (int32_t number = 1; number <= static_cast<int32_t>(std::size(lengths)); ++number) {
      SCOPED_TRACE("max_len " + std::to_string(max_len) + ", message " + std::to_string(number));
      for (JamMessageBase* b : {base.get(), reference.get()}) {
        b->SetPosition(number);
        b->ReadHeader();
        b->BeginTextRead();
      }
      // A fresh flag for each message, matching the one BeginTextRead has just cleared in the
      // reader.
      bool line_flag = false;
      for (int calls = 0; !reference->AtTextEnd() && calls < 100000; ++calls) {
        // The reference reads its line first, then the reader under test must match it. The checks
        // are assertions because after one wrong position all later lines would differ too.
        ReferenceLine expected = ReferenceReadLine(*reference, max_len, line_flag);
        ASSERT_EQ(base->ReadLine(max_len), expected.text) << "line " << calls;
        ASSERT_EQ(base->LineWasCut(), expected.cut) << "line " << calls;
        ASSERT_EQ(base->GetTextPosition(), reference->GetTextPosition()) << "line " << calls;
      }
      // The loop stops with the reference, so this shows that the other reader ended at the same
      // place.
      EXPECT_TRUE(base->AtTextEnd());
      EXPECT_EQ(base->status(), 0);
    }
  }
}

TEST_F(JamRead, TextPositionCanBeTakenBack) {
  jamtest::Base fixture;
  Message m = MessageTo("X", "one\rtwo\rthree\r");
  m.subfields.emplace_back(7, "Tool");
  fixture.messages.push_back(m);
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  base->SetPosition(1);
  base->ReadHeader();
  base->BeginTextRead();
  int32_t start = base->GetTextPosition();
  EXPECT_EQ(start, -11);  // "\x01PID: Tool" and its CR
  EXPECT_EQ(base->ReadLine(79), "\x01PID: Tool");
  EXPECT_EQ(base->ReadLine(79), "one");
  int32_t at_two = base->GetTextPosition();
  EXPECT_EQ(base->ReadLine(79), "two");
  // A position taken between two lines is enough to read the second again.
  base->SetTextPosition(at_two);
  EXPECT_EQ(base->ReadLine(79), "two");
  // A negative position leads back from the message text into the kludge text.
  base->SetTextPosition(start);
  EXPECT_EQ(base->ReadChar(), '\x01');
}

TEST_F(JamRead, GettersKeepTheHeaderLastRead) {
  jamtest::Base fixture;
  for (const char* to : {"A", "B", "C"}) fixture.messages.push_back(MessageTo(to, "x\r"));
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  base->SetPosition(2);
  base->ReadHeader();
  // Moving does not load anything, so the getters go on describing message 2 until the next
  // ReadHeader.
  base->SetPosition(5);
  EXPECT_EQ(base->GetMsgNumber(), 2);
  EXPECT_FALSE(base->PositionValid());
  base->ReadHeader();  // nothing there: the fields are cleared
  EXPECT_EQ(base->GetRecipientName(), "");
  // A position outside the base is not an error: ReadHeader clears the fields and the status, then
  // returns without reading.
  EXPECT_EQ(base->status(), 0);
}

// A message of kludges only: the body reader ends on the last kludge line,
// whether it came from a subfield or from the text.
TEST_F(JamRead, BodyLineOfKludgesOnlyIsTheLastKludge) {
  jamtest::Base fixture;
  Message from_subfields = MessageTo("A", "");
  from_subfields.subfields.emplace_back(7, "Other 1.0");
  // Added after the PID, so it becomes the last kludge line, which is what the body reader is
  // expected to return.
  from_subfields.subfields.emplace_back(4, "1:2/3 1234");
  Message from_text = MessageTo("A",
                                "\x01"
                                "CHRS: IBMPC 2\r");
  // This kludge comes from a subfield and is read before the one in the text, so the text's own
  // kludge is the last here.
  from_text.subfields.emplace_back(7, "Other 1.0");
  fixture.messages = {from_subfields, from_text};
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  const char* expected[] = {"\x01MSGID: 1:2/3 1234",
                            "\x01"
                            "CHRS: IBMPC 2"};
  for (int32_t number : {1, 2}) {
    SCOPED_TRACE(number);
    base->SetPosition(number);
    base->ReadHeader();
    base->BeginTextRead();
    EXPECT_EQ(base->ReadBodyLine(79), expected[number - 1]);
    EXPECT_TRUE(base->AtTextEnd());
  }
}

// A header that cannot be read must not show the one read before it: readers
// take a message number of 0 for "this header could not be read".
TEST_F(JamRead, FailedIndexReadLeavesNoEarlierHeaderBehind) {
  jamtest::Base fixture;
  // More messages than the index window holds, so that message 590 needs a read.
  for (int i = 1; i <= 600; ++i)
    fixture.messages.push_back(MessageTo("To " + std::to_string(i), "text\r"));
  // Set on message 1 and no other, so that the private flag further down would betray a header
  // left over from it.
  fixture.messages[0].attribute |= 0x00000004;  // private
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  base->SetPosition(1);
  base->ReadHeader();
  ASSERT_EQ(base->GetMsgNumber(), 1);
  // Armed after message 1 has been read, so the fault meets the index read that message 590 needs.
  // The 100 is the code the status must show.
  dos::ArmFault({dos::FileCall::kRead, "*.jdx", 1, 100, false});
  base->SetPosition(590);
  base->ReadHeader();
  EXPECT_EQ(base->status(), 100);
  EXPECT_EQ(base->GetMsgNumber(), 0);
  EXPECT_FALSE(base->GetPrivateFlag());
  // The cleared header has no text and the kludge lines are gone as well, so the text ends before
  // its first character.
  base->BeginTextRead();
  EXPECT_TRUE(base->AtTextEnd()) << "message 1's text would read as message 590's";
  // With no header loaded there is nothing to write back, and the call must say so rather than
  // store the cleared header.
  base->RewriteHeader();
  EXPECT_EQ(base->status(), kJamNoHeaderLoaded);
}

TEST_F(JamRead, SavedMessageReadsBackAsComposed) {
  auto base = OpenJam(Path("users"));
  base->BeginNewMessage();
  base->SetSenderName("Harold Sysop");
  base->SetRecipientName("John Caller");
  base->SetSubjectText("Hello");
  base->SetOrigAddress(FidoAddress{1, 2, 3, 0});
  base->SetDestAddress(FidoAddress{4, 5, 6, 7});
  base->SetDateText("12-24-03");
  base->SetTimeText("18:30");
  base->SetHoldFlag(true);
  base->SetKillSentFlag(true);
  base->SetReplyToNum(3);
  base->SetCostValue(9);
  base->PutKludge("\x01MSGID: 1:2/3 0000abcd");
  base->PutKludge("\x01REPLY: 1:2/3 00001234");
  // This line is not among those read back below; the addresses are checked through their getters.
  base->PutKludge("\x01INTL 4:5/6 1:2/3");
  base->PutKludge("\x01PID: Ravenquill 1.01");
  base->PutKludge("\x01TZUTC: 0100");
  base->PutLine("Line one");
  // Put without a line end, yet "Line two" reads back as a finished line, so saving has closed the
  // text.
  base->PutText("Line two");
  ASSERT_EQ(base->SaveMessage(), 0);

  // A second object reads what the first wrote.
  auto reader = OpenJam(Path("users"));
  reader->SeekFrom(1);
  reader->ReadHeader();
  EXPECT_EQ(reader->GetSenderName(), "Harold Sysop");
  EXPECT_EQ(reader->GetRecipientName(), "John Caller");
  EXPECT_EQ(reader->GetSubjectText(), "Hello");
  EXPECT_EQ(reader->GetDateText(), "12-24-03");
  EXPECT_EQ(reader->GetTimeText(), "18:30");
  FidoAddress orig, dest;
  reader->GetOrigAddress(orig);
  reader->GetDestAddress(dest);
  // Point 0 is left out of the address text, while point 7 shows as .7 in the line below.
  EXPECT_EQ(AddressToText(orig), "1:2/3");
  EXPECT_EQ(AddressToText(dest), "4:5/6.7");
  EXPECT_TRUE(reader->GetHoldFlag());
  EXPECT_TRUE(reader->GetKillSentFlag());
  EXPECT_FALSE(reader->GetPrivateFlag());
  EXPECT_EQ(reader->GetReplyToNum(), 3);
  EXPECT_EQ(reader->GetCostValue(), 9);
  EXPECT_EQ(reader->GetMsgIdText(), "1:2/3 0000abcd");
  // The last entry is a line of its own because ReadLine drops the LF and then meets the end of
  // the text without a CR: empty, and counted as cut.
  EXPECT_EQ(ReadAllLines(*reader, 79), (Lines{{"\x01MSGID: 1:2/3 0000abcd", false},
                                              {"\x01REPLY: 1:2/3 00001234", false},
                                              {"\x01PID: Ravenquill 1.01", false},
                                              {"\x01TZUTC: 0100", false},
                                              {"Line one", false},
                                              {"Line two", false},
                                              // the LF that closed the text
                                              {"", true}}));
}

TEST_F(JamRead, ReadingAfterComposingShowsTheFileNotTheComposedText) {
  auto base = OpenJam(Path("users"));
  ASSERT_EQ(Post(*base, "A", "stored text\r"), 0);
  base->SetPosition(1);
  base->ReadHeader();
  base->BeginTextRead();
  EXPECT_EQ(base->ReadChar(), 's');  // the window now holds the file's bytes
  // Composing begins while the window still holds the stored text. Reading message 1 afterwards
  // must give the file's bytes from the first character to the last, with nothing of the composed
  // text among them.
  base->BeginNewMessage();
  base->PutText("composed, not saved");
  base->SetPosition(1);
  // No save came between, so message 1 is still the stored one and its header is read again from
  // the file.
  base->ReadHeader();
  base->BeginTextRead();
  std::string back;
  while (!base->AtTextEnd()) back += base->ReadChar();
  EXPECT_EQ(back, "stored text\r");
}

}  // namespace

}  // namespace msgbase
