// The real rvquil binary posting both reports into Squish bases: created on
// first use with the opener's limits, joined to a base another Squish
// program filled, and purged to its max_msg in the same save. The files are
// checked from the layout, read back through the Squish base itself, and
// judged by the consistency checker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/squish/squish_check.h"
#include "msgbase/squish/squish_test_fixture.h"
#include "tests/posted_reports.h"
#include "tests/reliability/installation.h"
#include "tests/rvquil_program.h"

namespace rvquil_test {
namespace {

// The text as stored: the PID kludge is the first line of the text, the
// closing lines follow the report, one NUL ends it all.
std::string StoredText(const Lines& report) { return reliability::PostedText(report) + '\0'; }

::testing::AssertionResult Consistent(const std::string& base_path) {
  msgbase::BaseCheckReport report = msgbase::CheckSquishBase(base_path);
  if (report.sound()) return ::testing::AssertionSuccess();
  std::string all;
  for (const std::string& e : report.problems) all += "\n  " + e;
  return ::testing::AssertionFailure() << base_path << ":" << all;
}

class SquishPostingTest : public ProgramDir {
 protected:
  app::PostConfig SquishConfig() const {
    return SampleConfig(Path(""), app::kBaseTypeSquish, app::kBaseTypeSquish);
  }
};

// The one message of a base the run made, from the file layout.
void ExpectOnlyMessage(const std::string& dir, const std::string& name, const std::string& to,
                       const std::string& from, const std::string& text) {
  using namespace sqtest;
  std::string sqd = testkit::ReadHostFile(dir + "/" + name + ".sqd");
  std::string sqi = testkit::ReadHostFile(dir + "/" + name + ".sqi");
  const int32_t length = static_cast<int32_t>(text.size()) + 238;
  ASSERT_EQ(sqd.size(), static_cast<size_t>(256 + 28 + length));
  EXPECT_EQ(Get16(sqd, 0), 256);
  EXPECT_EQ(Get32(sqd, kNumMsg), 1u);
  EXPECT_EQ(Get32(sqd, kHighMsg), 1u);
  EXPECT_EQ(Get32(sqd, kUid), 2u);
  EXPECT_EQ(Get32(sqd, kBeginFrame), 256u);
  EXPECT_EQ(Get32(sqd, kLastFrame), 256u);
  EXPECT_EQ(GetS32(sqd, kEndFrame), 256 + 28 + length);
  EXPECT_EQ(Get32(sqd, kMaxMsg), 200u);
  EXPECT_EQ(Get16(sqd, kKeepDays), 10);
  EXPECT_EQ(Get16(sqd, kSzSqhdr), 28);
  RawFrame f = FrameAt(sqd, 256);
  EXPECT_EQ(f.frame_length, length);
  EXPECT_EQ(f.msg_length, length);
  EXPECT_EQ(f.clen, 0);
  EXPECT_EQ(Get32(sqd, 256 + 28), 0x00000101u);
  EXPECT_EQ(sqd.substr(256 + 28 + 4, 36), Field(from, 36));
  EXPECT_EQ(sqd.substr(256 + 28 + 40, 36), Field(to, 36));
  EXPECT_EQ(sqd.substr(256 + 28 + 238), text);
  ASSERT_EQ(sqi.size(), 12u);
  EXPECT_EQ(GetS32(sqi, 0), 256);
  EXPECT_EQ(GetS32(sqi, 4), 1);
  EXPECT_EQ(Get32(sqi, 8), Hash(to));
}

TEST_F(SquishPostingTest, BothReportsGoIntoNewBases) {
  WriteConfig(SquishConfig());
  ASSERT_TRUE(PostSampleReports(3));
  EXPECT_EQ(testkit::ListHostDir(Path("mail/users")),
            (Lines{"users.sqd", "users.sqi", "users.sql"}));
  EXPECT_EQ(testkit::ListHostDir(Path("mail/sysop")),
            (Lines{"sysop.sqd", "sysop.sqi", "sysop.sql"}));
  ExpectOnlyMessage(Path("mail/users"), "users", "John Caller", "Jane Sysop",
                    StoredText(kReceiptLines));
  ExpectOnlyMessage(Path("mail/sysop"), "sysop", "Jane Sysop", "Ravenquill",
                    StoredText(kChargeLines));
  ExpectReceipt(ReadMessage('S', Path("mail/users/USERS"), 1), WithClosing(kReceiptLines, 2));
  ExpectCharge(ReadMessage('S', Path("mail/sysop/SYSOP"), 1), WithClosing(kChargeLines, 2));
  EXPECT_TRUE(Consistent(Path("mail/users/USERS")));
  EXPECT_TRUE(Consistent(Path("mail/sysop/SYSOP")));
}

TEST_F(SquishPostingTest, BothReportsJoinABaseAnotherProgramFilled) {
  app::PostConfig c = SquishConfig();
  c.SysopBasePath = c.UserBasePath;
  c.SysopBaseFile = c.UserBaseFile;
  WriteConfig(c);
  sqtest::Layout layout = sqtest::Messages(3);
  layout.len_field = 300;
  layout.header_bytes = 300;
  layout.items[0].message.control = "\x01MSGID: 1:2/3 00000001";
  layout.items.insert(layout.items.begin() + 1, sqtest::FreeItem(2000));
  sqtest::Built built = sqtest::Build(layout);
  testkit::WriteHostFile(Path("mail/users/users.sqd"), built.sqd);
  testkit::WriteHostFile(Path("mail/users/users.sqi"), built.sqi);
  ASSERT_TRUE(PostSampleReports(3));

  std::string sqd = testkit::ReadHostFile(Path("mail/users/users.sqd"));
  std::vector<sqtest::RawEntry> index =
      sqtest::IndexOf(testkit::ReadHostFile(Path("mail/users/users.sqi")));
  ASSERT_EQ(index.size(), 5u);
  EXPECT_EQ(index[3].umsgid, 4);
  EXPECT_EQ(index[4].umsgid, 5);
  // The receipt fits into the free frame another program left; the charge
  // summary is appended.
  EXPECT_EQ(index[3].ofs, built.free_offsets[0]);
  EXPECT_EQ(index[4].ofs, static_cast<int32_t>(built.sqd.size()));
  EXPECT_EQ(sqd.substr(256, 44), built.sqd.substr(256, 44));  // the longer header's own bytes
  ExpectReceipt(ReadMessage('S', Path("mail/users/USERS"), 4), WithClosing(kReceiptLines, 2));
  ExpectCharge(ReadMessage('S', Path("mail/users/USERS"), 5), WithClosing(kChargeLines, 2));
  ReadBack old = ReadMessage('S', Path("mail/users/USERS"), 1);
  EXPECT_EQ(old.subject, "Subject 1");
  EXPECT_EQ(old.lines, (Lines{"Text of message 1", ""}));
  EXPECT_TRUE(Consistent(Path("mail/users/USERS")));
}

TEST_F(SquishPostingTest, TheReceiptInto200MessagesPurgesTheOldest) {
  WriteConfig(SquishConfig());
  sqtest::Layout layout = sqtest::Messages(200);
  layout.max_msg = 200;
  testkit::WriteHostFile(Path("mail/users/users.sqd"), sqtest::Build(layout).sqd);
  testkit::WriteHostFile(Path("mail/users/users.sqi"), sqtest::Build(layout).sqi);
  WriteReport("RECEIPT.3", kReceipt);
  testkit::ProgramResult r = Run({"-N3"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(DoorFiles().empty());
  std::string sqd = testkit::ReadHostFile(Path("mail/users/users.sqd"));
  std::vector<sqtest::RawEntry> index =
      sqtest::IndexOf(testkit::ReadHostFile(Path("mail/users/users.sqi")));
  ASSERT_EQ(index.size(), 200u);
  EXPECT_EQ(sqtest::Get32(sqd, sqtest::kNumMsg), 200u);
  EXPECT_EQ(index.front().umsgid, 2);
  EXPECT_EQ(index.back().umsgid, 201);
  EXPECT_EQ(sqtest::Get32(sqd, sqtest::kFreeFrame), 256u);
  ExpectReceipt(ReadMessage('S', Path("mail/users/USERS"), 201), WithClosing(kReceiptLines, 2));
  EXPECT_TRUE(Consistent(Path("mail/users/USERS")));
}

}  // namespace
}  // namespace rvquil_test
