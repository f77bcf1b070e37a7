// Creating JAM bases and saving messages into them: the files as written,
// byte by byte, and what a failure at each step leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_test_fixture.h"
#include "msgbase/opener.h"
#include "platform/file_faults.h"
#include "support/timestamp.h"

namespace msgbase {

namespace {

using jamtest::Files;
using jamtest::Get32;
using jamtest::NameCrc;
using jamtest::ParsedHeader;
using jamtest::ParseHeader;
using Subfields = std::vector<std::pair<uint16_t, std::string>>;

// Drives JamMessageBase through creating, composing and saving, then judges it by the raw bytes of
// the .jhr, .jdt, .jdx and .jlr files. Most tests open a base with OpenJam, compose with
// BeginNewMessage, the setters and the Put calls, save, and parse the result with ReadFiles and
// ParseHeader; Post does the composing and saving in one call. Fault rules, the spill limit and
// the test clock are set through static or free functions rather than on one base, so a test that
// arms a fault or lowers the limit lifts it again before its follow-up saves.
class JamSave : public jamtest::JamTest {};

// Expected dates go through support::DateTimeToUnix, so the tests check which date and time are
// stored, not that conversion's own arithmetic. Seconds past January 2038 exceed the range of
// int32_t; callers cast to uint32_t, the type the header fields are compared in.
int32_t Unix(uint16_t y, uint16_t mo, uint16_t d, uint16_t h, uint16_t mi, uint16_t s) {
  support::DateTimeRec rec;
  rec.year = y;
  rec.month = mo;
  rec.day = d;
  rec.hour = h;
  rec.minute = mi;
  rec.second = s;
  return support::DateTimeToUnix(rec);
}

// A kludge line: byte 1, then the text.
std::string Kludge(const std::string& text) { return std::string(1, '\x01') + text; }

TEST_F(JamSave, NewBaseIsOneHeaderAndThreeEmptyFiles) {
  std::string path = Path("mail/jam/users");  // directories made on the way
  JamMessageBase base;
  base.SetBasePath(path);
  EXPECT_FALSE(base.BaseExists());
  ASSERT_EQ(base.CreateBase(200, 10), 0);
  EXPECT_TRUE(base.BaseExists());
  Files f = jamtest::ReadFiles(path);
  // The whole base header is 1024 bytes: 24 bytes of fields, then 1000 zero bytes. Message headers
  // start right behind it, which is why other tests parse the first one at offset 1024.
  ASSERT_EQ(f.jhr.size(), 1024u);
  // The length is given because the signature ends in a NUL, which would otherwise end the string
  // after three characters.
  EXPECT_EQ(f.jhr.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_EQ(Get32(f.jhr, 4), static_cast<uint32_t>(Unix(1996, 3, 5, 14, 7, 8)));
  EXPECT_EQ(Get32(f.jhr, 8), 0u);
  EXPECT_EQ(Get32(f.jhr, 12), 0u);
  // All ones is the password CRC of a base without a password; zero would be a possible CRC value.
  EXPECT_EQ(Get32(f.jhr, 16), 0xFFFFFFFFu);
  // The number of the first message. With an empty index the highest number is one below it, the 0
  // expected after OpenBase.
  EXPECT_EQ(Get32(f.jhr, 20), 1u);
  EXPECT_EQ(f.jhr.substr(24), std::string(1000, '\0'));
  EXPECT_TRUE(f.jdt.empty() && f.jdx.empty() && f.jlr.empty());
  EXPECT_TRUE(testkit::HostFileExists(path + ".jlr"));
  ASSERT_EQ(base.OpenBase(), 0);
  EXPECT_EQ(base.GetHighestNumber(), 0);
  EXPECT_EQ(base.CountMessages(), 0);
  EXPECT_EQ(base.CloseBase(), 0);
}

// Two nodes found the base missing; the later creation comes after the
// first node's save and must leave that base as it is (no fresh base header
// over its counters), and no temporary file behind.
TEST_F(JamSave, CreateBaseOverABaseInUseKeepsIt) {
  std::string path = Path("users");
  auto first = OpenJam(path);
  ASSERT_EQ(Post(*first, "A", "first\r"), 0);
  JamMessageBase late;
  late.SetBasePath(path);
  Files before = jamtest::ReadFiles(path);
  // Finding the base already there counts as success, so the node that comes late can go on and
  // open it.
  EXPECT_EQ(late.CreateBase(200, 10), 0);
  EXPECT_TRUE(jamtest::ReadFiles(path) == before);
  EXPECT_EQ(Get32(before.jhr, 12), 1u);  // the active count
  EXPECT_EQ(testkit::ListHostDir(Path("")),
            (std::vector<std::string>{"users.jdt", "users.jdx", "users.jhr", "users.jlr"}));
  EXPECT_EQ(first->CloseBase(), 0);
}

TEST_F(JamSave, CreateBaseFailsWhereNoDirectoryCanBeMade) {
  // A plain file holds the name that the path needs for a directory, so creation has to report an
  // error and leave no base.
  testkit::WriteHostFile(Path("plain"), "a file, not a directory");
  JamMessageBase base;
  base.SetBasePath(Path("plain/users"));
  EXPECT_NE(base.CreateBase(200, 10), 0);
  EXPECT_FALSE(base.BaseExists());
}

TEST_F(JamSave, BasePathKeepsItsFirst124Characters) {
  std::string dir = Path("");
  // Pads the name so that directory and name together are exactly 124 characters. The surplus
  // "TOOLONG" must be dropped before the extension is added, so the file is found under the cut
  // path plus ".jhr". The test directory's own path must not be longer than 124, or the
  // subtraction wraps around.
  std::string name(124 - dir.size(), 'u');
  JamMessageBase base;
  base.SetBasePath(dir + name + "TOOLONG");
  ASSERT_EQ(base.CreateBase(200, 10), 0);
  EXPECT_TRUE(testkit::HostFileExists(dir + name + ".jhr"));
}

// The posting run's compose sequence on a base that does not exist yet.
TEST_F(JamSave, ThePostingRunsComposeSequenceOnANewBaseWritesExactlyTheseFiles) {
  // The formats have to be registered before OpenArea can turn the letter J into a JAM base; the
  // rest of the string is the base path.
  RegisterAllFormats();
  std::string path = Path("users");
  BaseHandle base;
  ASSERT_TRUE(OpenArea(base, "J" + path));
  base->BeginNewMessage();
  base->SetUnscannedFlag(true);
  base->SetLocalFlag(true);
  base->SetPrivateFlag(true);
  base->SetSenderName("Harold Sysop");
  base->SetRecipientName("John Caller");
  base->SetSubjectText("Your receipt");
  base->PutKludge("\x01PID: Ravenquill 1.01");
  base->PutLine("Amount.......: $10.00");
  base->PutLine("");
  base->PutLine("Thank you!");
  ASSERT_EQ(base->SaveMessage(), 0);
  EXPECT_TRUE(CloseArea(base));

  Files f = jamtest::ReadFiles(path);
  // PutLine ends each line with a CR, so the empty line is a CR alone. That makes 21 + 1 + 1 + 10
  // + 1 = 34 bytes, and since the last one is a CR the save adds no CR LF.
  const std::string text = "Amount.......: $10.00\r\rThank you!\r";
  EXPECT_EQ(f.jdt, text);
  ASSERT_GT(f.jhr.size(), 1024u + 76u);
  EXPECT_EQ(jamtest::ActiveCount(f), 1u);
  EXPECT_EQ(jamtest::ModCounter(f), 1u);
  EXPECT_EQ(Get32(f.jhr, 20), 1u);
  ParsedHeader h = ParseHeader(f.jhr, 1024);
  EXPECT_EQ(f.jhr.size(), 1024u + 76u + h.subfield_len);
  EXPECT_EQ(h.signature, std::string("JAM\0", 4));
  EXPECT_EQ(h.revision, 1);
  // The order is the save's, not that of the calls: the kludge leads although it was put after the
  // names, and the recipient comes before the sender although it was set later.
  EXPECT_EQ(
      h.subfields,
      (Subfields{
          {7, "Ravenquill 1.01"}, {3, "John Caller"}, {2, "Harold Sysop"}, {6, "Your receipt"}}));
  // Each subfield has 8 bytes ahead of its data, so four of them with 15, 11, 12 and 12 bytes of
  // data take 82 bytes. The .jhr file is then 1024 + 76 + 82 = 1182 bytes long.
  EXPECT_EQ(h.subfield_len, 4 * 8 + 15 + 11 + 12 + 12u);
  // Local is 0x1, private is 0x4, and 0x00800000 is the bit of mail kind 0, which holds here
  // without a call to SetMailKind. The unscanned flag adds no bit.
  EXPECT_EQ(h.attribute, 0x00800005u);
  EXPECT_EQ(h.attribute2, 0u);
  // All ones stands for no CRC: this message has neither a MSGID nor a REPLY kludge, and no
  // password.
  EXPECT_EQ(h.msgid_crc, 0xFFFFFFFFu);
  EXPECT_EQ(h.reply_crc, 0xFFFFFFFFu);
  EXPECT_EQ(h.password_crc, 0xFFFFFFFFu);
  EXPECT_EQ(h.msg_num, 1u);
  EXPECT_EQ(h.text_offset, 0u);
  EXPECT_EQ(h.text_len, text.size());
  EXPECT_EQ(h.times_read, 0u);
  EXPECT_EQ(h.date_received, 0u);
  EXPECT_EQ(h.reply_to + h.reply_first + h.reply_next + h.cost, 0u);
  // Written in whole minutes from the clock at BeginNewMessage; processed at
  // the save, in the clock's even seconds.
  EXPECT_EQ(h.date_written, static_cast<uint32_t>(Unix(1996, 3, 5, 14, 7, 0)));
  EXPECT_EQ(h.date_processed, static_cast<uint32_t>(Unix(1996, 3, 5, 14, 7, 8)));
  // An index entry is 8 bytes: the CRC of the recipient's name, then the offset of the message
  // header in the .jhr file.
  ASSERT_EQ(f.jdx.size(), 8u);
  EXPECT_EQ(Get32(f.jdx, 0), NameCrc("John Caller"));
  EXPECT_EQ(Get32(f.jdx, 4), 1024u);
  EXPECT_EQ(f.jlr, "");
  EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
}

TEST_F(JamSave, DateAndTimeComeFromOneClockReading) {
  // The clock turns over midnight between any two readings.
  int readings = 0;
  // The counter is captured by reference, so the test can choose which reading comes next by
  // assigning to it. Reading 0 is the last second of 1999; later ones fall in 2000.
  dos::SetClockForTests([&readings] {
    return readings++ == 0 ? dos::ClockReading{1999, 12, 31, 23, 59, 59, 0}
                           : dos::ClockReading{2000, 1, 1, 0, 0, 1, 0};
  });
  // Any clock reading made while the base is opened must not use up reading 0, which is meant for
  // BeginNewMessage.
  readings = 1;
  auto base = OpenJam(Path("users"));
  readings = 0;
  base->BeginNewMessage();
  // With separate readings the time would be 00:00 beside the date 12-31-99, almost a day too
  // early.
  EXPECT_EQ(base->GetDateText(), "12-31-99");
  EXPECT_EQ(base->GetTimeText(), "23:59");
  base->SetRecipientName("X");
  base->PutLine("x");
  ASSERT_EQ(base->SaveMessage(), 0);
  ParsedHeader h = ParseHeader(jamtest::ReadFiles(Path("users")).jhr, 1024);
  EXPECT_EQ(h.date_written, static_cast<uint32_t>(Unix(1999, 12, 31, 23, 59, 0)));
  // The save reads the clock anew, so this date is already in 2000; its second 1 is rounded down
  // to the even 0.
  EXPECT_EQ(h.date_processed, static_cast<uint32_t>(Unix(2000, 1, 1, 0, 0, 0)));
}

TEST_F(JamSave, DateTextsGiveTheDateWritten) {
  // Two-digit years from 80 to 99 belong to the 1900s and those from 00 to 79 to the 2000s. The
  // cases sit on both sides of that border: "79" gives 2079 and "80" gives 1980.
  struct Case {
    const char* date;
    const char* time;
    int32_t expected;
  } cases[] = {
      {"03-05-96", "10:20", Unix(1996, 3, 5, 10, 20, 0)},
      {"03-05-04", "10:20", Unix(2004, 3, 5, 10, 20, 0)},
      {"12-31-79", "23:59", Unix(2079, 12, 31, 23, 59, 0)},
      {"01-01-80", "00:00", Unix(1980, 1, 1, 0, 0, 0)},
  };
  auto base = OpenJam(Path("users"));
  uint32_t at = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    base->BeginNewMessage();
    base->SetDateText(c.date);
    base->SetTimeText(c.time);
    base->SetRecipientName("X");
    ASSERT_EQ(base->SaveMessage(), 0);
    ParsedHeader h = ParseHeader(jamtest::ReadFiles(Path("users")).jhr, at);
    EXPECT_EQ(h.date_written, static_cast<uint32_t>(c.expected));
    // Headers follow each other without a gap: 76 fixed bytes, then the subfields. Here the
    // recipient "X" is the one subfield, 8 + 1 = 9 bytes, so the headers start at 1024, 1109, 1194
    // and 1279.
    at += 76 + h.subfield_len;
  }
}

// A message dated by the clock is dated without making its texts: the date
// written is the one its own texts give when set, a date or a time alone
// too, across the years whose two digits read back in another century and
// for readings whose fields are out of range.
TEST_F(JamSave, AClockDateIsWrittenAsItsTextsWouldBe) {
  // The texts keep two digits of the year, so some readings are stored in another century: 2080
  // becomes 1980, 2099 becomes 1999, 2107 becomes 2007 and 1979 becomes 2079. The last two
  // readings have months, days, hours or minutes that no calendar or clock has.
  const dos::ClockReading readings[] = {
      {1980, 1, 1, 0, 0, 0, 0},      {1999, 12, 31, 23, 59, 59, 0}, {2000, 2, 29, 12, 30, 1, 0},
      {2079, 12, 31, 23, 59, 58, 0}, {2080, 1, 1, 0, 0, 0, 0},      {2099, 6, 15, 7, 5, 3, 0},
      {2107, 12, 31, 23, 59, 59, 0}, {1979, 12, 31, 23, 59, 59, 0}, {2003, 13, 32, 25, 61, 60, 0},
      {2003, 0, 0, 31, 63, 0, 0},
  };
  auto base = OpenJam(Path("users"));
  uint32_t at = 1024;
  // Saves the message already begun and returns its written date. A null pointer leaves that text
  // unset, so the clock supplies this half. It moves the header offset on as well, so it must be
  // called exactly once for each message.
  auto save = [&](const std::string* date, const std::string* time) {
    if (date != nullptr) base->SetDateText(*date);
    if (time != nullptr) base->SetTimeText(*time);
    base->SetRecipientName("X");
    // ASSERT_EQ cannot be used here, since it returns without a value and the lambda returns the
    // date.
    EXPECT_EQ(base->SaveMessage(), 0);
    ParsedHeader h = ParseHeader(jamtest::ReadFiles(Path("users")).jhr, at);
    at += 76 + h.subfield_len;
    return h.date_written;
  };
  for (const dos::ClockReading& reading : readings) {
    SCOPED_TRACE(testing::Message() << reading.year << "-" << reading.month << "-" << reading.day
                                    << " " << reading.hour << ":" << reading.minute);
    // The clock stands still at this reading for all six messages of the round, so each pair of
    // saves can differ only in where its date and time came from.
    dos::SetClockForTests([reading] { return reading; });
    base->BeginNewMessage();
    const std::string date = base->GetDateText();
    const std::string time = base->GetTimeText();
    const uint32_t by_clock = save(nullptr, nullptr);
    base->BeginNewMessage();
    EXPECT_EQ(save(&date, &time), by_clock);
    // For the mixed cases one half is a fixed text and the other comes from the clock. Neither
    // fixed text matches a reading in the table, so a save that took the wrong half would show.
    const std::string other_date = "07-04-91";
    const std::string other_time = "06:45";
    base->BeginNewMessage();
    const uint32_t date_by_clock = save(nullptr, &other_time);
    base->BeginNewMessage();
    EXPECT_EQ(save(&date, &other_time), date_by_clock);
    base->BeginNewMessage();
    const uint32_t time_by_clock = save(&other_date, nullptr);
    base->BeginNewMessage();
    EXPECT_EQ(save(&other_date, &time), time_by_clock);
  }
}

TEST_F(JamSave, TextIsClosedWithCrLfOnlyWhenItDoesNotEndAtALineEnd) {
  // The closing CR LF depends on the last line being open. An LF alone leaves it open, so "abc\n"
  // grows from 4 to 6 bytes, while "abc\r\n" stays as it is. An empty text stays empty. The
  // strings with an explicit length hold a NUL in the middle.
  struct Case {
    const char* what;
    std::string put;
    std::string stored;
  } cases[] = {
      {"ends with CR", "abc\r", "abc\r"},
      {"ends without CR", "abc", "abc\r\n"},
      {"ends with CR LF", "abc\r\n", "abc\r\n"},
      {"LF does not end a line", "abc\n", "abc\n\r\n"},
      {"every byte as it is", std::string("a\0\x01\x8D\xFF", 5),
       std::string("a\0\x01\x8D\xFF\r\n", 7)},
      {"nothing put", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new base for each case puts its text at the start of the .jdt file and its header at 1024.
    testkit::TempDir dir;
    auto base = OpenJam(dir / "users");
    base->BeginNewMessage();
    base->SetRecipientName("X");
    base->PutText(c.put);
    ASSERT_EQ(base->SaveMessage(), 0);
    Files f = jamtest::ReadFiles(dir / "users");
    EXPECT_EQ(f.jdt, c.stored);
    EXPECT_EQ(ParseHeader(f.jhr, 1024).text_len, c.stored.size());
  }
}

// Composing needs no path and no open base. The flag says that the current line has not been
// ended: an ordinary character sets it, a CR clears it, and an LF leaves it as it was.
TEST_F(JamSave, PutCharKeepsTheLineFlag) {
  JamMessageBase base;
  base.BeginNewMessage();
  base.PutChar('a');
  EXPECT_TRUE(base.LineWasCut());
  base.PutChar('\n');
  EXPECT_TRUE(base.LineWasCut());  // LF leaves it
  base.PutChar('\r');
  EXPECT_FALSE(base.LineWasCut());
  base.PutChar('\n');
  EXPECT_FALSE(base.LineWasCut());
}

// PutText copies runs at once: the stored text and the line flag after each
// run are what putting the characters one by one gives, across the spill
// point at 4000 characters too.
TEST_F(JamSave, PutTextIsPutCharForEachCharacter) {
  // The first three runs make 3 + 4 + 3990 = 3997 characters, so the 4000th falls inside the
  // digits of the fourth. The LF alone then follows a CR put by an earlier call, the run of 9002
  // spans more than two blocks of 4000, and "tail" leaves the last line open for the save to
  // close.
  const std::vector<std::string> runs = {"a\n\n",
                                         "x\r\n\n",
                                         std::string(3990, 'b'),
                                         "0123456789\r",
                                         "\n",
                                         std::string(9000, 'c') + "\r\n",
                                         "",
                                         "tail"};
  auto bulk = OpenJam(Path("bulk"));
  auto single = OpenJam(Path("single"));
  for (JamMessageBase* base : {bulk.get(), single.get()}) {
    base->BeginNewMessage();
    base->SetRecipientName("X");
  }
  for (const std::string& run : runs) {
    SCOPED_TRACE(run.substr(0, 12));
    bulk->PutText(run);
    // The base filled one character at a time is the yardstick for the one filled in runs.
    for (char ch : run) single->PutChar(ch);
    EXPECT_EQ(bulk->LineWasCut(), single->LineWasCut());
  }
  ASSERT_EQ(bulk->SaveMessage(), 0);
  ASSERT_EQ(single->SaveMessage(), 0);
  const std::string jdt = jamtest::ReadFiles(Path("bulk")).jdt;
  EXPECT_EQ(jdt.size(),
            3 + 4 + 3990 + 11 + 1 + 9002 + 4 + 2u);  // and the CR LF the save ends it with
  // Comparing inside EXPECT_TRUE reports a difference without printing both texts of 13017 bytes.
  EXPECT_TRUE(jdt == jamtest::ReadFiles(Path("single")).jdt);
}

// PutLine copies a line and its CR at once while they fit below the spill
// point: the stored text is what putting each character and the CR gives,
// with the CR as the 4000th character, as the 4001st, and after it.
TEST_F(JamSave, PutLineIsPutCharForEachCharacterAndACr) {
  // In the first sequence 3998 characters and a CR make 3999, so the empty line's CR is the
  // 4000th. In the second the CR of the first line is itself the 4000th and "y" starts a new
  // block. In the third the letters fill the block and the CR is the 4001st. The last mixes empty
  // lines, a line longer than two blocks and lines that already end in LF or CR.
  const std::vector<std::string> sequences[] = {
      {std::string(3998, 'a'), "", "x", "tail"},
      {std::string(3999, 'a'), "y", ""},
      {std::string(4000, 'a'), "z"},
      {"", "", std::string(9000, 'c'), "lf\n", "cr\r", std::string(3000, 'd'),
       std::string(2000, 'e'), ""},
  };
  int round = 0;
  for (const std::vector<std::string>& lines : sequences) {
    SCOPED_TRACE(round);
    const std::string name = "round" + std::to_string(round++);
    auto bulk = OpenJam(Path(name + "bulk"));
    auto single = OpenJam(Path(name + "single"));
    std::string expected;
    for (JamMessageBase* base : {bulk.get(), single.get()}) {
      base->BeginNewMessage();
      base->SetRecipientName("X");
    }
    for (const std::string& line : lines) {
      bulk->PutLine(line);
      for (char ch : line) single->PutChar(ch);
      single->PutChar('\r');
      // The CR is added whatever the line ends with, so "cr\r" is stored with two. As each line is
      // thereby closed, no CR LF from the save belongs in the expected text.
      expected += line + '\r';
      EXPECT_FALSE(bulk->LineWasCut());
    }
    ASSERT_EQ(bulk->SaveMessage(), 0);
    ASSERT_EQ(single->SaveMessage(), 0);
    const std::string jdt = jamtest::ReadFiles(Path(name + "bulk")).jdt;
    EXPECT_TRUE(jdt == expected) << "stored text differs";
    EXPECT_TRUE(jdt == jamtest::ReadFiles(Path(name + "single")).jdt);
    EXPECT_EQ(ParseHeader(jamtest::ReadFiles(Path(name + "bulk")).jhr, 1024).text_len,
              expected.size());
  }
}

TEST_F(JamSave, KludgesBecomeSubfields) {
  // INTL, TOPT and FMPT lines are dropped. A known name gives its own subfield without the name,
  // one not known goes whole into subfield 2000, trimmed of blanks at both ends. A PID is cut at
  // 40 characters and a MSGID at 100, and the CRC is taken over the cut text. The FMPT literal is
  // in two pieces because the F would otherwise be read as a further hex digit of the escape.
  struct Case {
    std::string kludge;
    Subfields subfields;  // ahead of the recipient's
    uint32_t msgid_crc = 0xFFFFFFFF;
    uint32_t reply_crc = 0xFFFFFFFF;
  } cases[] = {
      {"\x01INTL 1:2/3 4:5/6", {}},
      {"\x01TOPT 2", {}},
      {"\x01"
       "FMPT 3",
       {}},
      {"\x01TZUTC: 0100", {{2000, "TZUTC: 0100"}}},
      {"\x01MSGID: 1:2/3 12345678", {{4, "1:2/3 12345678"}}, NameCrc("1:2/3 12345678")},
      {"\x01REPLY: 1:2/3 87654321", {{5, "1:2/3 87654321"}}, 0xFFFFFFFF, NameCrc("1:2/3 87654321")},
      {"\x01REPLY:1:2/3 87654321", {{5, "1:2/3 87654321"}}, 0xFFFFFFFF, NameCrc("1:2/3 87654321")},
      {"\x01PATH: 2/3 4/5", {{2002, "2/3 4/5"}}},
      {"\x01PID: " + std::string(50, 'p'), {{7, std::string(40, 'p')}}},
      {"\x01MSGID: " + std::string(120, 'm'),
       {{4, std::string(100, 'm')}},
       NameCrc(std::string(100, 'm'))},
      {"PID: without its byte 1", {{7, "without its byte 1"}}},
      {"\x01  FLAGS DIR  ", {{2000, "FLAGS DIR"}}},
      {"\x01pid: letter case counts", {{2000, "pid: letter case counts"}}},
  };
  auto base = OpenJam(Path("users"));
  uint32_t at = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kludge);
    base->BeginNewMessage();
    base->PutKludge(c.kludge);
    base->SetRecipientName("X");
    ASSERT_EQ(base->SaveMessage(), 0);
    ParsedHeader h = ParseHeader(jamtest::ReadFiles(Path("users")).jhr, at);
    Subfields expected = c.subfields;
    // The kludge subfields come first and the recipient's follows, so a dropped kludge leaves the
    // recipient's alone.
    expected.emplace_back(3, "X");
    EXPECT_EQ(h.subfields, expected);
    EXPECT_EQ(h.msgid_crc, c.msgid_crc);
    EXPECT_EQ(h.reply_crc, c.reply_crc);
    at += 76 + h.subfield_len;
  }
  // One message was saved for each case in a base numbered from 1, so dropped kludges did not cost
  // a message.
  EXPECT_EQ(base->GetHighestNumber(), static_cast<int32_t>(std::size(cases)));
}

TEST_F(JamSave, HeaderFieldsAndLimits) {
  auto base = OpenJam(Path("users"));
  base->BeginNewMessage();
  // Names are cut at 65 characters and the subject at 100. The getter below shows that the
  // recipient is cut when it is set, not first at the save.
  base->SetRecipientName(std::string(70, 'r'));
  base->SetSenderName(std::string(70, 's'));
  base->SetSubjectText(std::string(120, 'j'));
  base->SetDestAddress(support::FidoAddress{1, 2, 3, 4});
  // A point of 0 is not written: the address is stored as "2:3/4", while the destination keeps its
  // ".4".
  base->SetOrigAddress(support::FidoAddress{2, 3, 4, 0});
  // The largest 16-bit cost has to arrive as 0xFFFF in the wider header field; widened with a sign
  // it would be 0xFFFFFFFF.
  base->SetCostValue(0xFFFF);
  base->SetReplyToNum(7);
  base->SetFirstReplyNum(8);
  base->SetNextReplyNum(9);
  base->SetMailKind(0x0102);  // the low byte, 2: netmail
  EXPECT_EQ(base->GetRecipientName(), std::string(65, 'r'));
  ASSERT_EQ(base->SaveMessage(), 0);
  Files f = jamtest::ReadFiles(Path("users"));
  ParsedHeader h = ParseHeader(f.jhr, 1024);
  EXPECT_EQ(h.subfields, (Subfields{{3, std::string(65, 'r')},
                                    {2, std::string(65, 's')},
                                    {6, std::string(100, 'j')},
                                    {1, "1:2/3.4"},
                                    {0, "2:3/4"}}));
  EXPECT_EQ(h.cost, 0xFFFFu);
  EXPECT_EQ(h.reply_to, 7u);
  EXPECT_EQ(h.reply_first, 8u);
  EXPECT_EQ(h.reply_next, 9u);
  EXPECT_EQ(h.attribute, 0x02000000u);
  // The index CRC is that of the name as cut, so it agrees with the recipient stored in the
  // header.
  EXPECT_EQ(Get32(f.jdx, 0), NameCrc(std::string(65, 'r')));
}

TEST_F(JamSave, FlagsAndMailKindsSetTheirBits) {
  using Setter = void (MessageBase::*)(bool);
  using Getter = bool (MessageBase::*)();
  // Each row names a flag's setter and getter and the attribute bit the pair stands for. A bit of
  // 0 marks a flag that JAM headers have no place for: setting it changes nothing, and its getter
  // goes on answering false.
  struct Case {
    const char* what;
    Setter set;
    Getter get;
    uint32_t bit;
  } cases[] = {
      {"local", &MessageBase::SetLocalFlag, &MessageBase::GetLocalFlag, 0x1},
      {"private", &MessageBase::SetPrivateFlag, &MessageBase::GetPrivateFlag, 0x4},
      {"received", &MessageBase::SetReceivedFlag, &MessageBase::GetReceivedFlag, 0x8},
      {"sent", &MessageBase::SetSentFlag, &MessageBase::GetSentFlag, 0x10},
      {"kill sent", &MessageBase::SetKillSentFlag, &MessageBase::GetKillSentFlag, 0x20},
      {"hold", &MessageBase::SetHoldFlag, &MessageBase::GetHoldFlag, 0x80},
      {"crash", &MessageBase::SetCrashFlag, &MessageBase::GetCrashFlag, 0x100},
      {"direct", &MessageBase::SetDirectFlag, &MessageBase::GetDirectFlag, 0x400},
      {"file request", &MessageBase::SetFileReqFlag, &MessageBase::GetFileReqFlag, 0x1000},
      {"file attach", &MessageBase::SetFileAttachFlag, &MessageBase::GetFileAttachFlag, 0x2000},
      {"receipt req", &MessageBase::SetReceiptReqFlag, &MessageBase::GetReceiptReqFlag, 0x10000},
      {"audit req", &MessageBase::SetAuditReqFlag, &MessageBase::GetAuditReqFlag, 0x20000},
      {"is receipt: no bit", &MessageBase::SetIsReceiptFlag, &MessageBase::GetIsReceiptFlag, 0},
  };
  auto jam = OpenJam(Path("users"));
  MessageBase& base = *jam;
  uint32_t at = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    base.BeginNewMessage();
    // Kind 1 adds the same 0x01000000 to each message, so the flag's own bit is what differs:
    // local, for example, gives 0x01000001.
    base.SetMailKind(1);
    (base.*c.set)(true);
    (base.*c.set)(false);
    // The flag was set and then cleared, so this fails if the setter can only turn the bit on. It
    // is set once more for the save.
    EXPECT_FALSE((base.*c.get)());
    (base.*c.set)(true);
    EXPECT_EQ((base.*c.get)(), c.bit != 0);
    base.SetRecipientName("X");
    // With a subject set, its subfield is the last one, and that is where the file request check
    // looks.
    base.SetSubjectText("S");
    ASSERT_EQ(base.SaveMessage(), 0);
    ParsedHeader h = ParseHeader(jamtest::ReadFiles(Path("users")).jhr, at);
    EXPECT_EQ(h.attribute, c.bit | 0x01000000u);
    // A file request carries its file name where the subject would be.
    EXPECT_EQ(h.subfields.back().first, c.bit == 0x1000 ? 11 : 6);
    at += 76 + h.subfield_len;
  }
  // Kinds 0 to 2 have a bit each; other values leave the attribute at 0. These messages go on in
  // the same base, so the offset carries over from the flag cases.
  struct Kind {
    uint16_t kind;
    uint32_t bit;
  } kinds[] = {{0, 0x00800000}, {1, 0x01000000}, {2, 0x02000000}, {3, 0}, {255, 0}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.kind);
    base.BeginNewMessage();
    base.SetMailKind(k.kind);
    base.SetRecipientName("X");
    ASSERT_EQ(base.SaveMessage(), 0);
    ParsedHeader h = ParseHeader(jamtest::ReadFiles(Path("users")).jhr, at);
    EXPECT_EQ(h.attribute, k.bit);
    at += 76 + h.subfield_len;
  }
}

TEST_F(JamSave, SubfieldThatWouldReach4000BytesIsLeftOut) {
  // Each of the three first kludges takes 992 + 8 = 1000 bytes. With 991 bytes of data the fourth
  // brings the total to 3999 and is kept; with 992 it would make 4000 and is left out.
  struct Case {
    const char* what;
    size_t last_data;  // after three subfields of 1000 bytes each
    bool kept;
  } cases[] = {{"total 3999 stays below the limit", 991, true},
               {"total 4000 reaches it", 992, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    auto base = OpenJam(dir / "users");
    base->BeginNewMessage();
    for (char ch : {'a', 'b', 'c'}) base->PutKludge(Kludge(std::string(992, ch)));
    base->PutKludge(Kludge(std::string(c.last_data, 'd')));
    // After 3999 bytes the sender would make 4008 and is dropped in turn; after 3000 it makes 3009
    // and is kept. Leaving out one subfield thus does not stop a smaller one behind it.
    base->SetSenderName("S");  // 9 bytes: fits only when the big one was left out
    ASSERT_EQ(base->SaveMessage(), 0);
    ParsedHeader h = ParseHeader(jamtest::ReadFiles(dir / "users").jhr, 1024);
    Subfields expected{{2000, std::string(992, 'a')},
                       {2000, std::string(992, 'b')},
                       {2000, std::string(992, 'c')}};
    if (c.kept)
      expected.emplace_back(2000, std::string(c.last_data, 'd'));
    else
      expected.emplace_back(2, "S");
    EXPECT_EQ(h.subfields, expected);
    EXPECT_LT(h.subfield_len, 4000u);
  }
}

TEST_F(JamSave, MessagesAreNumberedOnFromTheBaseNumber) {
  jamtest::Base fixture;
  // Three messages from base number 100 are numbers 100 to 102, so the next is 103 although it is
  // the fourth in the index.
  fixture.base_msg_num = 100;
  fixture.mod_counter = 17;
  for (const char* to : {"A", "B", "C"})
    fixture.messages.push_back(jamtest::MessageTo(to, "text\r"));
  jamtest::WriteBase(Path("users"), fixture);
  Files before = jamtest::ReadFiles(Path("users"));
  auto base = OpenJam(Path("users"));
  EXPECT_EQ(base->GetHighestNumber(), 102);
  ASSERT_EQ(Post(*base, "D", "new\r"), 0);
  Files f = jamtest::ReadFiles(Path("users"));
  // The new header starts where the old .jhr file ended, and the index entry must give that same
  // offset.
  ParsedHeader h = ParseHeader(f.jhr, before.jhr.size());
  EXPECT_EQ(h.msg_num, 103u);
  EXPECT_EQ(h.text_offset, before.jdt.size());
  EXPECT_EQ(f.jdt, before.jdt + "new\r");
  EXPECT_EQ(f.jdx.substr(0, 24), before.jdx);
  EXPECT_EQ(Get32(f.jdx, 24), NameCrc("D"));
  EXPECT_EQ(Get32(f.jdx, 28), before.jhr.size());
  EXPECT_EQ(jamtest::ActiveCount(f), 4u);
  EXPECT_EQ(jamtest::ModCounter(f), 18u);
  EXPECT_EQ(base->GetHighestNumber(), 103);
}

TEST_F(JamSave, TornIndexTailIsOverwrittenByTheNextEntry) {
  jamtest::Base fixture;
  fixture.messages.push_back(jamtest::MessageTo("A", "a\r"));
  // The index is one whole entry and 3 stray bytes, 11 in all, and counts as one message. The next
  // entry has to go to offset 8, over the stray bytes: 16 bytes in the end, not 19. Appended at 11
  // it would be out of step with the 8-byte entries.
  fixture.index_tail = std::string("\x01\x02\x03", 3);
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  EXPECT_EQ(base->GetHighestNumber(), 1);
  ASSERT_EQ(Post(*base, "B", "b\r"), 0);
  Files f = jamtest::ReadFiles(Path("users"));
  ASSERT_EQ(f.jdx.size(), 16u);
  EXPECT_EQ(Get32(f.jdx, 8), NameCrc("B"));
  EXPECT_EQ(ParseHeader(f.jhr, Get32(f.jdx, 12)).msg_num, 2u);
}

// Long texts go through the spill and come back whole and in order.
class JamLongText : public jamtest::JamTest, public ::testing::WithParamInterface<size_t> {};

// Makes a text of exactly the given size, at least 1, that ends in a CR. A round of the loop can
// add two characters and so pass size - 1 by one, which the resize cuts off. The term i / 4001
// shifts the pattern as the text goes on, so blocks that are swapped or stored twice are noticed,
// and the seed keeps two texts apart.
std::string Pattern(size_t size, size_t seed) {
  std::string text;
  for (size_t i = 0; text.size() + 1 < size; ++i) {
    text += static_cast<char>('!' + (i * 7 + i / 4001 + seed) % 90);
    if (i % 71 == 70) text += '\r';
  }
  text.resize(size - 1);
  return text + '\r';
}

TEST_P(JamLongText, IsStoredCompleteAndInOrder) {
  size_t size = GetParam();
  auto base = OpenJam(Path("users"));
  // The second text is 3 characters longer, so it ends at another place within its block than the
  // first.
  std::string first = Pattern(size, 1), second = Pattern(size + 3, 2);
  ASSERT_EQ(Post(*base, "A", first), 0);
  ASSERT_EQ(Post(*base, "B", second), 0);
  EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
  Files f = jamtest::ReadFiles(Path("users"));
  EXPECT_TRUE(f.jdt == first + second) << "stored text differs";
  ParsedHeader h1 = ParseHeader(f.jhr, 1024);
  // Bytes 12 to 15 of the index are the header offset in the second entry: 8 for the first entry,
  // then 4 for the name CRC.
  ParsedHeader h2 = ParseHeader(f.jhr, Get32(f.jdx, 12));
  EXPECT_EQ(h1.text_offset, 0u);
  EXPECT_EQ(h1.text_len, first.size());
  EXPECT_EQ(h2.text_offset, first.size());
  EXPECT_EQ(h2.text_len, second.size());
  // Read back through the base, from the window the save left and from the file.
  for (int32_t number : {2, 1, 2}) {
    SCOPED_TRACE(number);
    // The order matters: the position chooses the message, its header gives the offset and length
    // of the text, and then the characters are read up to the end.
    base->SetPosition(number);
    base->ReadHeader();
    base->BeginTextRead();
    std::string back;
    while (!base->AtTextEnd()) back += base->ReadChar();
    EXPECT_TRUE(back == (number == 1 ? first : second)) << "read text differs";
  }
}

// The sizes lie on and just past one and two full blocks of 4000, and on both sides of 64 KB,
// besides some well inside.
INSTANTIATE_TEST_SUITE_P(Sizes, JamLongText,
                         ::testing::Values(4000, 4001, 8000, 8001, 10000, 65535, 65536, 100000));

TEST_F(JamSave, FourThousandCharactersNeedNoSpill) {
  auto base = OpenJam(Path("users"));
  // No spill can get its memory: only a text that needs one fails.
  JamSpill::LimitForTests(0);
  ASSERT_EQ(Post(*base, "A", std::string(3999, 'a') + "\r"), 0);
  base->BeginNewMessage();
  base->SetRecipientName("B");
  // These fill the block exactly, so nothing has failed yet and the line is still open.
  base->PutText(std::string(4000, 'b'));
  EXPECT_TRUE(base->LineWasCut());
  EXPECT_EQ(base->status(), 0);
  base->PutChar('\r');  // the 4001st character
  // PutChar gives no answer of its own here: the error stays in status() and SaveMessage returns
  // it instead of storing a shortened text.
  EXPECT_EQ(base->status(), kJamNoBlock);
  EXPECT_EQ(base->SaveMessage(), kJamNoBlock);
  // The limit is not tied to this base, so it is lifted here for whatever spills later.
  JamSpill::LimitForTests(JamSpill::kNoLimit);
  EXPECT_EQ(base->GetHighestNumber(), 1);
}

// A spill that cannot get its memory, at any spill, fails the save as a
// failed text write does, and the base takes the next message as before.
TEST_F(JamSave, SpillFailureFailsTheSaveAndLeavesNothingBehind) {
  // A text of 10000 characters spills at 4000, at 8000, and with its last 2000 at the save. Limits
  // of 0, 4000 and 8000 bytes therefore let none, one or two of these spills succeed. The last
  // case uses 70000 characters, which take more than one write, so the first piece is already in
  // the .jdt file when the second fails.
  struct Case {
    const char* what;
    uint32_t spill_limit;                // bytes the spill may hold
    std::optional<dos::FaultRule> rule;  // or a failing write
    uint16_t code;
    bool text_grows;  // part of the text reached the .JDT
  } cases[] = {
      {"no memory for the first spill", 0, std::nullopt, kJamNoBlock, false},
      {"no memory for the second spill", 4000, std::nullopt, kJamNoBlock, false},
      {"no memory for the spill at the save", 8000, std::nullopt, kJamNoBlock, false},
      {"writing the text file", JamSpill::kNoLimit,
       dos::FaultRule{dos::FileCall::kWrite, "*.jdt", 1, 101, false}, 101, false},
      {"the second piece of a text over 64 KB", JamSpill::kNoLimit,
       dos::FaultRule{dos::FileCall::kWrite, "*.jdt", 2, 101, false}, 101, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    // With the current directory inside the case's own directory, a file made under a relative
    // name would show up in the listing below.
    ASSERT_EQ(dos::ChangeDirectory(dir.path()), 0);
    std::string path = dir / "users";
    auto base = OpenJam(path);
    ASSERT_EQ(Post(*base, "A", "first\r"), 0);
    Files before = jamtest::ReadFiles(path);
    JamSpill::LimitForTests(c.spill_limit);
    if (c.rule) dos::ArmFault(*c.rule);
    EXPECT_EQ(Post(*base, "B", Pattern(c.text_grows ? 70000 : 10000, 3)), c.code);
    dos::ClearFaults();
    JamSpill::LimitForTests(JamSpill::kNoLimit);
    Files after = jamtest::ReadFiles(path);
    EXPECT_EQ(after.jhr, before.jhr);
    EXPECT_EQ(after.jdx, before.jdx);
    // Text from a failed save may stay behind in the .jdt file. No header or index entry points to
    // it, as the two comparisons above show.
    EXPECT_EQ(after.jdt.size() > before.jdt.size(), c.text_grows);
    EXPECT_EQ(testkit::ListHostDir(dir.path()),
              (std::vector<std::string>{"users.jdt", "users.jdx", "users.jhr", "users.jlr"}));
    // The base takes the next message as if nothing had happened.
    ASSERT_EQ(Post(*base, "C", "third\r"), 0);
    EXPECT_EQ(base->GetHighestNumber(), 2);
    base->SetPosition(2);
    base->ReadHeader();
    EXPECT_EQ(base->GetRecipientName(), "C");
    EXPECT_EQ(base->CountMessages(), 2);
  }
}

TEST_F(JamSave, LockNotObtainedKeepsTheTextForAnotherTry) {
  auto base = OpenJam(Path("users"));
  Files before = jamtest::ReadFiles(Path("users"));
  std::string text = Pattern(9000, 5);
  // The fault has to outlast the retries, or a later try would get the lock. The delay count equal
  // to FileRetryCount shows that the tries were used up before the save gave up.
  dos::ArmFault({dos::FileCall::kLock, "*.jhr", 1, 33, true});
  EXPECT_EQ(Post(*base, "A", text), kJamLockFailed);
  EXPECT_EQ(delays_, support::FileRetryCount);
  dos::ClearFaults();
  EXPECT_TRUE(jamtest::ReadFiles(Path("users")) == before);
  // No BeginNewMessage comes in between: the message is still held, with the part of its 9000
  // characters that was spilled, and saving again stores it whole.
  ASSERT_EQ(base->SaveMessage(), 0);
  EXPECT_EQ(jamtest::ReadFiles(Path("users")).jdt, text);
  EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
}

// A long text is spilled into memory: no file is made for it anywhere, and
// a message begun anew does not carry the spill of the last one.
TEST_F(JamSave, LongTextMakesNoFileAndGoesWithAnUnsavedMessage) {
  auto base = OpenJam(Path("users"));
  base->BeginNewMessage();
  base->SetRecipientName("A");
  base->PutText(std::string(5000, 'x'));
  EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
  base->BeginNewMessage();
  base->SetRecipientName("B");
  // This text is long enough to spill too. If the spill of the abandoned message were kept, x's
  // would stand ahead of the y's in the stored text.
  base->PutText(std::string(4500, 'y'));
  ASSERT_EQ(base->SaveMessage(), 0);
  EXPECT_EQ(jamtest::ReadFiles(Path("users")).jdt, std::string(4500, 'y') + "\r\n");
  EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
}

// A save that fails at one step leaves no index entry without its header.
TEST_F(JamSave, FailedStepLeavesNoTornMessage) {
  // The rows follow the order of the writes: text, message header, index entry, base header. The
  // base header is the second write to the .jhr file. Once the text has been written it stays in
  // the .jdt file, whichever later step fails.
  struct Case {
    const char* what;
    dos::FaultRule rule;
    bool text_grows;
  } cases[] = {
      {"text write", {dos::FileCall::kWrite, "*.jdt", 1, 101, false}, false},
      {"header write", {dos::FileCall::kWrite, "*.jhr", 1, 101, false}, true},
      {"index write", {dos::FileCall::kWrite, "*.jdx", 1, 101, false}, true},
      // The counters, last: the index entry and header are taken back, or
      // the base would count one message fewer than its index holds.
      {"base header write", {dos::FileCall::kWrite, "*.jhr", 2, 101, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    std::string path = dir / "users";
    auto base = OpenJam(path);
    ASSERT_EQ(Post(*base, "A", "first\r"), 0);
    Files before = jamtest::ReadFiles(path);
    dos::ArmFault(c.rule);
    EXPECT_EQ(Post(*base, "B", "second\r"), 101);
    dos::ClearFaults();
    Files after = jamtest::ReadFiles(path);
    EXPECT_EQ(after.jhr, before.jhr);  // counters unchanged, no header left over
    EXPECT_EQ(after.jdx, before.jdx);
    EXPECT_EQ(after.jdt.size() > before.jdt.size(), c.text_grows);
    ASSERT_EQ(Post(*base, "C", "third\r"), 0);
    after = jamtest::ReadFiles(path);
    ASSERT_EQ(after.jdx.size(), 16u);
    // The header is found through the index and the text through the header, since bytes of the
    // failed "second\r" may lie ahead of the new text.
    ParsedHeader h = ParseHeader(after.jhr, Get32(after.jdx, 12));
    EXPECT_EQ(h.msg_num, 2u);
    EXPECT_EQ(after.jdt.substr(h.text_offset, h.text_len), "third\r");
    // The new header must end the file: no remains of the failed one may follow it.
    EXPECT_EQ(after.jhr.size(), Get32(after.jdx, 12) + 76 + h.subfield_len);
  }
}

TEST_F(JamSave, UnreadableBaseHeaderUnderTheLockFailsTheSaveAndFreesTheLock) {
  auto base = OpenJam(Path("users"));
  Files before = jamtest::ReadFiles(Path("users"));
  // Armed after the base is open, so the first read it counts is one the save makes. The save
  // answers 5, not the read's own 100.
  dos::ArmFault({dos::FileCall::kRead, "*.jhr", 1, 100, false});
  EXPECT_EQ(Post(*base, "A", "a\r"), 5);
  dos::ClearFaults();
  EXPECT_TRUE(jamtest::ReadFiles(Path("users")) == before);
  // Another object on the same base gets the lock at once.
  auto other = OpenJam(Path("users"));
  EXPECT_EQ(Post(*other, "B", "b\r"), 0);
  // No delay means that the lock was free at the first try, though the failed base is still open.
  EXPECT_EQ(delays_, 0);
}

TEST_F(JamSave, OpenerBuildsJamBasesForEitherLetterCase) {
  RegisterAllFormats();
  for (const char* letter : {"J", "j"}) {
    SCOPED_TRACE(letter);
    testkit::TempDir dir;
    BaseHandle base;
    // Neither the base nor its directory "new" exists yet; opening the area makes both.
    ASSERT_TRUE(OpenArea(base, std::string(letter) + dir.path() + "/new/users"));
    EXPECT_NE(dynamic_cast<JamMessageBase*>(base.get()), nullptr);
    EXPECT_EQ(base->GetHighestNumber(), 0);
    EXPECT_TRUE(CloseArea(base));
    EXPECT_TRUE(testkit::HostFileExists(dir / "new/users.jhr"));
  }
  testkit::WriteHostFile(Path("plain"), "x");
  const std::string below_a_file = Path("plain/users");
  BaseHandle base;
  EXPECT_FALSE(OpenArea(base, "J" + below_a_file));
  // A failed open leaves the handle empty, so there is nothing to close.
  EXPECT_EQ(base, nullptr);
}

TEST_F(JamSave, OpenBaseAnswersTheFirstError) {
  // An empty jhr means that no header file is made at all. Code 2 is for the missing file, 100 for
  // one of 104 bytes where 1024 are needed, and kJamBadRecord for a full header of zeros without
  // the signature. In the last case the header is accepted, so the open gets as far as the text
  // file.
  struct Case {
    const char* what;
    std::string jhr;
    bool make_jdt;
    uint16_t code;
  } cases[] = {
      {"no header file", "", true, 2},
      {"header file too short", std::string("JAM\0", 4) + std::string(100, '\0'), true, 100},
      {"no signature", std::string(1024, '\0'), true, kJamBadRecord},
      // A missing text file is made (jam_repair_test.cpp); a directory is no file.
      {"a directory where the text file goes", std::string("JAM\0", 4) + std::string(1020, '\0'),
       false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    if (!c.jhr.empty()) testkit::WriteHostFile(dir / "users.jhr", c.jhr);
    if (c.make_jdt) {
      testkit::WriteHostFile(dir / "users.jdt", "");
    } else {
      std::filesystem::create_directory(dir / "users.jdt");
    }
    testkit::WriteHostFile(dir / "users.jdx", "");
    JamMessageBase base;
    base.SetBasePath(dir / "users");
    EXPECT_EQ(base.OpenBase(), c.code);
    // Closing after a failed open has to succeed as well, so callers need not keep track of how
    // far the open got.
    EXPECT_EQ(base.CloseBase(), 0);  // nothing is left open
  }
}

}  // namespace

}  // namespace msgbase
