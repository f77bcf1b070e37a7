// rvqmsg post in-process, on bases of each format: the header it writes,
// the texts it refuses rather than store cut or lost, and failures that
// leave the base as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/squish/squish_message_base.h"
#include "platform/file_faults.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/testkit/temp_dir.h"
#include "tools/tools_test_bases.h"

namespace rvqmsg_test {
namespace {

// The AreaId of a base at path. Appended rather than joined with +, on
// which GCC 12 warns falsely (-Wrestrict) in the library's insert.
std::string AreaIn(char letter, const std::string& path) {
  std::string area(1, letter);
  area += path;
  return area;
}

class Post : public KnownBases {
 protected:
  // post with the header options and the file; the text written to it first.
  Output PostText(const std::string& area, const std::string& text,
                  const std::vector<std::string>& more = {}) {
    testkit::WriteHostFile(dir_ / "text.txt", text);
    std::vector<std::string> args = {"post",       area,      "--from",
                                     "Jane Sysop", "--to",    "John Caller",
                                     "--subject",  "By hand", dir_ / "text.txt"};
    args.insert(args.end(), more.begin(), more.end());
    return Rvqmsg(args);
  }
  static std::vector<reliability::StoredMessage> Messages(const std::string& area) {
    reliability::BaseReading read = reliability::ReadWholeBase(area[0], area.substr(1));
    EXPECT_TRUE(read.ok()) << reliability::JoinLines(read.errors);
    return read.messages;
  }
};

// The names and subject arrive in CP437; the flags are those of a posting
// run, private only when asked.
TEST_F(Post, HeaderAsAPostingRunWritesIt) {
  for (char letter : msgbase::kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    const std::string area = MakeKnownBase(letter);
    for (bool private_message : {false, true}) {
      std::vector<std::string> args = {"post",           area,
                                       "--subject",      "Caf\xC3\xA9 \xE2\x96\x91",
                                       "--to",           "Ren\xC3\xA9 M\xC3\xBCller",
                                       "--from",         "J\xC3\xB6rg",
                                       dir_ / "text.txt"};
      if (private_message) args.push_back("--private");
      testkit::WriteHostFile(dir_ / "text.txt", "Line\r\n");
      const Output o = Rvqmsg(args);
      ASSERT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out, private_message ? "6\n" : "5\n");

      msgbase::BaseHandle base;
      ASSERT_TRUE(msgbase::OpenArea(base, area));
      base->SeekFrom(private_message ? 6 : 5);
      ASSERT_TRUE(base->PositionValid());
      base->ReadHeader();
      EXPECT_EQ(base->GetSenderName(), "J\x94rg");
      EXPECT_EQ(base->GetRecipientName(), "Ren\x82 M\x81ller");
      EXPECT_EQ(base->GetSubjectText(), "Caf\x82 \xB0");
      EXPECT_EQ(base->GetPrivateFlag(), private_message);
      EXPECT_TRUE(base->GetLocalFlag());
      EXPECT_TRUE(base->GetUnscannedFlag());
      EXPECT_FALSE(base->GetReceivedFlag());
      EXPECT_FALSE(base->GetSentFlag());
      EXPECT_TRUE(msgbase::CloseArea(base));
    }
  }
}

// A Squish message keeps 34000 bytes with its closing NUL: a text that just
// fits is stored whole, one byte more is refused, and the other formats
// take it.
TEST_F(Post, TextLongerThanASquishMessageIsRefused) {
  // The PID kludge (21 bytes), the closing lines (1 + 19 + 1) with a CR
  // each, and the NUL take 45 bytes.
  const size_t room = msgbase::kSquishTextBufferSize - 45;
  std::vector<std::string> lines(room / 255, std::string(254, 'a'));
  lines.push_back(std::string(room % 255 - 1, 'b'));
  std::vector<std::string> one_more = lines;
  one_more.back() += 'c';
  auto file = [](const std::vector<std::string>& text) {
    std::string bytes;
    for (const std::string& line : text) bytes += line + "\r\n";
    return bytes;
  };
  ASSERT_EQ(file(lines).size() - lines.size(), room);

  for (char letter : msgbase::kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    const std::string area = AreaIn(letter, dir_ / "long" + letter);
    Output o = PostText(area, file(lines), {"--create"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "1\n");
    o = PostText(area, file(one_more));
    if (letter == 'S') {
      EXPECT_EQ(o.status, 2);
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(o.err,
                "rvqmsg: the message text would be 34000 bytes; a Squish message holds 33999; "
                "nothing was posted\n");
    } else {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out, "2\n");
    }
    const std::vector<reliability::StoredMessage> stored = Messages(area);
    ASSERT_EQ(stored.size(), letter == 'S' ? 1u : 2u);
    EXPECT_EQ(stored[0].text, reliability::PostedText(lines));
    if (letter != 'S') {
      EXPECT_EQ(stored[1].text, reliability::PostedText(one_more));
    }
  }
}

// Texts that cannot be read, or hold a NUL that would end a stored text
// early, post nothing and create no base.
TEST_F(Post, UnreadableTextsPostNothing) {
  const std::string area = AreaIn('J', dir_ / "never");
  struct Case {
    std::string file;
    std::string err;
  };
  testkit::WriteHostFile(dir_ / "nul.txt", std::string("one\r\ntwo\0three\r\n", 16));
  for (const Case& c :
       {Case{dir_ / "none.txt", "the file " + (dir_ / "none.txt") + " cannot be opened (code 2)"},
        Case{dir_.path(), "the file " + dir_.path() + " cannot be opened (code 5)"},
        Case{dir_ / "nul.txt", "line 2 of the file " + (dir_ / "nul.txt") +
                                   " holds a NUL byte, which no message text "
                                   "can keep; nothing was posted"}}) {
    SCOPED_TRACE(c.file);
    const Output o =
        Rvqmsg({"post", area, "--from", "A", "--to", "B", "--subject", "s", "--create", c.file});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "rvqmsg: " + c.err + "\n");
  }
  EXPECT_FALSE(testkit::HostFileExists(dir_ / "never.jhr"));
}

// A save that fails is told, and the base holds what it held.
TEST_F(Post, FailedSaveIsToldAndLeavesTheBase) {
  struct Case {
    char letter;
    dos::FaultRule fault;
  };
  for (const Case& c : {Case{'F', {dos::FileCall::kRename, "*", 1, 5, true}},
                        Case{'J', {dos::FileCall::kWrite, "*.jdt", 1, 101, false}},
                        Case{'S', {dos::FileCall::kWrite, "*.sqd", 1, 101, false}}}) {
    SCOPED_TRACE(c.letter);
    const std::string area = MakeKnownBase(c.letter, std::string("fail") + c.letter);
    const std::vector<reliability::StoredMessage> before = Messages(area);
    dos::ArmFault(c.fault);
    const Output o = PostText(area, "Line\r\n");
    const int fired = dos::FaultsFired();
    dos::ClearFaults();
    EXPECT_GT(fired, 0);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "rvqmsg: the message could not be saved (code " +
                         std::to_string(c.fault.code) + ")\n");
    const std::vector<reliability::StoredMessage> after = Messages(area);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].text, before[i].text);
    EXPECT_EQ(Rvqmsg({"check", area}).status, 0);
  }
}

}  // namespace
}  // namespace rvqmsg_test
