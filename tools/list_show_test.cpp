// rvqmsg list, show and scan on bases of each format with known content,
// written through the MessageBase interface: the exact output of each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tools_test_bases.h"

using msgbase::kBaseFormatLetters;

namespace rvqmsg_test {
namespace {

const char kListHead[] = "  Num Date     Time  From           To             Flags Subject\n";
const char kLine1[] = "    1 03-05-96 14:07 Jane Sysop     John Caller    PL    Your receipt\n";
const char kLine2[] = "    2 12-31-99 23:59 Ravenquill     Jane Sysop     PCK   Charge on node 1\n";
const char kLine3[] = "    3 01-15-97 08:00 Jane Sysop     JOHN CALLER    RS    An older one\n";
// The cuts show here. The sender stops at 14 columns, and the fields before the subject take 57
// columns with their blanks, which leaves 79 - 57 = 22 for "A subject that is much".
const char kLine4[] =
    "    4 06-30-98 12:30 A Very Long Se Johnny         H     A subject that is much\n";

const char kRule[] =
    "-------------------------------------------------------------------------------\n";

// Message 1 as *.MSG and JAM show it; Squish keeps seconds and no MSGID.
std::string ShowOne(const std::string& time, bool with_msgid) {
  // with_msgid governs the MSGID field of the head alone. The kludge line under the rule is
  // expected either way, its leading byte 1 shown as the two characters ^A.
  return std::string("Number:      1\n") +
         "From:        Jane Sysop\n"
         "To:          John Caller\n"
         "Subject:     Your receipt\n"
         "Date:        03-05-96\n"
         "Time:        " +
         time +
         "\n"
         "Orig:        1:100/20\n"
         "Dest:        1:100/30\n"
         "Reply to:    0\n"
         "First reply: 0\n"
         "Next reply:  0\n"
         "Cost:        0\n"
         "Flags:       private local\n" +
         (with_msgid ? "MSGID:       1:100/20 12ab34ef\n" : "") + kRule +
         "^APID: Ravenquill 1.01\n"
         "^AMSGID: 1:100/20 12ab34ef\n"
         "Thank you for your order\n"
         "Price: 25 \u00A2, caf\u00E9 \u2591\u2592\u2593\n"
         "\n";
}

// Time and cost are parameters because the formats differ in them: "23:59" and "7" for *.MSG and
// JAM, "23:59:00" and "0" for Squish. This message has no kludges, so its text follows the rule at
// once.
std::string ShowTwo(const std::string& time, const std::string& cost) {
  return std::string("Number:      2\n") +
         "From:        Ravenquill\n"
         "To:          Jane Sysop\n"
         "Subject:     Charge on node 1\n"
         "Date:        12-31-99\n"
         "Time:        " +
         time +
         "\n"
         "Orig:        1:100/20\n"
         "Dest:        1:100/20\n"
         "Reply to:    1\n"
         "First reply: 0\n"
         "Next reply:  0\n"
         "Cost:        " +
         cost +
         "\n"
         "Flags:       private crash kill_sent\n" +
         kRule + "Node 1 charged $25.00\n";
}

// The text of message 1 as stored: JAM keeps its kludges in the header.
const char kStoredKludges[] = "\x01PID: Ravenquill 1.01\r\x01MSGID: 1:100/20 12ab34ef\r";
// The CP437 bytes behind the last lines of ShowOne: 0x9B shows as the cent sign, 0x82 as e acute,
// 0xB0 to 0xB2 as the three shades. The second CR at the end makes the empty line there.
const char kStoredLines[] = "Thank you for your order\rPrice: 25 \x9B, caf\x82 \xB0\xB1\xB2\r\r";

// One command line and its exact standard output. The loop also expects status 0 and an empty
// standard error, so a row for a failing command does not fit in this table.
struct Case {
  std::string formats;            // letters of the formats the row is for; "" every format
  std::vector<std::string> args;  // after the command word: "@" stands for the AreaId
  std::string out;
};

class ListShowScan : public KnownBases {};

// The rows of one format run in order on a single base, so a row that changed the base would alter
// what the rows after it see. Put such a command in a test with its own base.
TEST_F(ListShowScan, ExactOutputOfEveryFormat) {
  const std::string list = std::string(kListHead) + kLine1 + kLine2 + kLine3 + kLine4;
  const std::vector<Case> cases = {
      {"", {"list", "@"}, list},
      {"FJ", {"show", "@", "1"}, ShowOne("14:07", true)},
      {"S", {"show", "@", "1"}, ShowOne("14:07:00", false)},
      {"FJ", {"show", "@", "2"}, ShowTwo("23:59", "7")},
      {"S", {"show", "@", "2"}, ShowTwo("23:59:00", "0")},  // Squish keeps no cost
      {"FS", {"show", "@", "1", "--raw"}, std::string(kStoredKludges) + kStoredLines},
      {"J", {"show", "@", "1", "--raw"}, kStoredLines},
      {"", {"show", "@", "2", "--raw"}, "Node 1 charged $25.00\r"},
      // Message 3 to the same name in capitals is received already; 4 goes
      // to the alias.
      {"", {"scan", "@", "John Caller"}, std::string(kListHead) + kLine1},
      {"", {"scan", "@", "JOHN caller", "johnny"}, std::string(kListHead) + kLine1 + kLine4},
      {"", {"scan", "@", "Nobody"}, kListHead},
      {"", {"lastread", "@", "3"}, "0\n"},
  };
  for (char letter : kBaseFormatLetters) {
    const std::string area = MakeKnownBase(letter);
    for (const Case& c : cases) {
      // A row marked "FJ" runs for the letters F and J and is passed over for S.
      if (!c.formats.empty() && c.formats.find(letter) == std::string::npos) continue;
      // A copy, so that the "@" in the table is still there when the next format comes with
      // another area.
      std::vector<std::string> args = c.args;
      for (std::string& a : args) {
        if (a == "@") a = area;
      }
      // Names the format, the command and up to two arguments after the area, since a failure
      // inside the loops would not tell which row it came from.
      SCOPED_TRACE(std::string(1, letter) + " " + args[0] + " " + (args.size() > 2 ? args[2] : "") +
                   (args.size() > 3 ? " " + args[3] : ""));
      const Output o = Rvqmsg(args);
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.out, c.out);
      EXPECT_EQ(o.err, "");
    }
  }
}

// A number that no message has, or one deleted: an error, nothing on
// standard output.
TEST_F(ListShowScan, DeletedAndMissingMessages) {
  // The deletion goes through the MessageBase interface, and the base is closed before the
  // commands open it themselves.
  for (char letter : kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    const std::string area = MakeKnownBase(letter);
    msgbase::BaseHandle base;
    ASSERT_TRUE(msgbase::OpenArea(base, area));
    base->SeekFrom(2);
    base->ReadHeader();
    // Stops the test if the seek landed elsewhere; DeleteMessage would then remove another message
    // and the expected list below would mislead.
    ASSERT_EQ(base->GetMsgNumber(), 2);
    base->DeleteMessage();
    ASSERT_TRUE(msgbase::CloseArea(base));

    Output o = Rvqmsg({"list", area});
    EXPECT_EQ(o.status, 0);
    // The remaining messages keep their numbers: the list goes 1, 3, 4 with a gap where 2 was.
    EXPECT_EQ(o.out, std::string(kListHead) + kLine1 + kLine3 + kLine4);
    // The deleted number, the first one past the last message (4), and the largest an int32_t
    // holds.
    for (const char* number : {"2", "5", "2147483647"}) {
      o = Rvqmsg({"show", area, number});
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.out, "");
      // The error names the path without the format letter, hence substr(1).
      EXPECT_EQ(o.err,
                "rvqmsg: no message " + std::string(number) + " in " + area.substr(1) + "\n");
    }
  }
}

TEST_F(ListShowScan, EmptyBaseListsTheHeadOnly) {
  for (char letter : kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    // An AreaId is the format letter directly followed by the path.
    const std::string area = std::string(1, letter) + (dir_ / "empty");
    msgbase::BaseHandle base;
    ASSERT_TRUE(msgbase::OpenArea(base, area));  // creates it
    ASSERT_TRUE(msgbase::CloseArea(base));
    for (const char* command : {"list", "scan"}) {
      std::vector<std::string> args = {command, area};
      // scan needs a name to look for, while list takes the area alone.
      if (args[0] == "scan") args.push_back("Jane Sysop");
      const Output o = Rvqmsg(args);
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.out, kListHead);
    }
    // With no message visited the array opens and closes on one line. JSON lines have neither head
    // nor brackets, so their output is empty.
    EXPECT_EQ(Rvqmsg({"list", area, "--json"}).out, "[]\n");
    EXPECT_EQ(Rvqmsg({"scan", area, "Jane Sysop", "--json"}).out, "[]\n");
    EXPECT_EQ(Rvqmsg({"list", area, "--json-lines"}).out, "");
  }
}

// Bytes of a message never act on the terminal: an escape sequence in a
// name or a line shows as its glyphs.
TEST_F(ListShowScan, ControlBytesShowAsGlyphs) {
  for (char letter : kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    const std::string area = AreaIn(letter, dir_.path(), "odd");
    // Starts from a known good message and replaces just the parts under test; without kludges the
    // odd line is the whole text.
    KnownMessage m = KnownMessages()[0];
    m.from = "Evil\x1b[2J";
    m.subject = "Ring\x07";
    m.kludges.clear();
    m.lines = {"\x1b]0;title\x07 and a\ttab"};
    ASSERT_TRUE(WriteMessages(area, {m}));
    for (const char* command : {"list", "show"}) {
      std::vector<std::string> args = {command, area};
      if (args[0] == "show") args.push_back("1");
      const Output o = Rvqmsg(args);
      EXPECT_EQ(o.status, 0);
      // The raw bytes must be absent from the whole output, and the test after these looks for the
      // glyph, so dropping the byte would not pass either.
      EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << o.out;
      EXPECT_EQ(o.out.find('\x07'), std::string::npos) << o.out;
      // The name takes 8 columns, so it fits the 14 of the list uncut and the same check serves
      // both commands.
      EXPECT_NE(o.out.find("Evil\u2190[2J"), std::string::npos) << o.out;
    }
    // In the text, byte 0x1B becomes a left arrow and 0x07 a bullet, while the tab passes through
    // as it is.
    EXPECT_NE(Rvqmsg({"show", area, "1"}).out.find("\u2190]0;title\u2022 and a\ttab\n"),
              std::string::npos);
  }
}

// A text line longer than any limit of the line readers comes out whole.
TEST_F(ListShowScan, LongLinesAreShownWhole) {
  for (char letter : kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    const std::string area = AreaIn(letter, dir_.path(), "long");
    KnownMessage m = KnownMessages()[1];
    std::string word_soup;
    // Gives 10 words of 6 bytes and 50 of 7 with their blanks, 410 bytes in all. This line could
    // be broken at a blank, the 600 x's below could not, so both ways of splitting a line would
    // show.
    for (int i = 0; i < 60; ++i) word_soup += "word" + std::to_string(i) + " ";
    const std::string no_blank(600, 'x');
    m.lines = {word_soup, no_blank, "last"};
    ASSERT_TRUE(WriteMessages(area, {m}));
    const Output o = Rvqmsg({"show", area, "1"});
    EXPECT_EQ(o.status, 0);
    // Starting the match at the rule and running it to "last" proves that the text has nothing
    // before, between or after these lines up to there, the blank at the end of the first one
    // included.
    EXPECT_NE(o.out.find(std::string(kRule) + word_soup + "\n" + no_blank + "\nlast\n"),
              std::string::npos)
        << o.out;
  }
}

}  // namespace
}  // namespace rvqmsg_test
