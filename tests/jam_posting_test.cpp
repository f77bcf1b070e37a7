// The real rvquil binary posting both reports into JAM bases: created on
// first use, or appended to a base another JAM program has filled; the files
// are checked from the layout and read back through the JAM base itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/jam/jam_test_fixture.h"
#include "tests/posted_reports.h"
#include "tests/reliability/installation.h"
#include "tests/rvquil_program.h"

namespace rvquil_test {
namespace {

// The text as stored: the posted text without its first line, the PID
// kludge, which went into its subfield.
std::string StoredText(const Lines& report) {
  const std::string posted = reliability::PostedText(report);
  return posted.substr(posted.find('\r') + 1);
}

class JamPostingTest : public ProgramDir {
 protected:
  app::PostConfig JamConfig() const {
    return SampleConfig(Path(""), app::kBaseTypeJam, app::kBaseTypeJam);
  }
};

// The one message of a base made by the run, from the file layout.
void ExpectOnlyMessage(const std::string& base_path, const std::string& to, const std::string& from,
                       const std::string& text) {
  jamtest::Files f = jamtest::ReadFiles(base_path);
  ASSERT_GT(f.jhr.size(), 1024u + 76u);
  EXPECT_EQ(jamtest::ActiveCount(f), 1u);
  EXPECT_EQ(jamtest::ModCounter(f), 1u);
  jamtest::ParsedHeader h = jamtest::ParseHeader(f.jhr, 1024);
  EXPECT_EQ(f.jhr.size(), 1024u + 76u + h.subfield_len);
  ASSERT_EQ(h.subfields.size(), 4u);
  EXPECT_EQ(h.subfields[0], (std::pair<uint16_t, std::string>{7, "Ravenquill 1.01"}));
  EXPECT_EQ(h.subfields[1], (std::pair<uint16_t, std::string>{3, to}));
  EXPECT_EQ(h.subfields[2], (std::pair<uint16_t, std::string>{2, from}));
  EXPECT_EQ(h.subfields[3].first, 6);
  EXPECT_EQ(h.attribute, 0x00800005u);
  EXPECT_EQ(h.revision, 1);
  EXPECT_EQ(h.msg_num, 1u);
  EXPECT_EQ(h.text_offset, 0u);
  EXPECT_EQ(f.jdt, text);
  ASSERT_EQ(f.jdx.size(), 8u);
  EXPECT_EQ(jamtest::Get32(f.jdx, 0), jamtest::NameCrc(to));
  EXPECT_EQ(jamtest::Get32(f.jdx, 4), 1024u);
  EXPECT_EQ(f.jlr, "");
}

TEST_F(JamPostingTest, BothReportsGoIntoNewBases) {
  WriteConfig(JamConfig());
  ASSERT_TRUE(PostSampleReports(3));
  EXPECT_EQ(testkit::ListHostDir(Path("mail/users")),
            (Lines{"users.jdt", "users.jdx", "users.jhr", "users.jlr"}));
  EXPECT_EQ(testkit::ListHostDir(Path("mail/sysop")),
            (Lines{"sysop.jdt", "sysop.jdx", "sysop.jhr", "sysop.jlr"}));
  // No leftover where the program ran; rvquil.lck is the empty file of the
  // node locks.
  for (const std::string& name : testkit::ListHostDir(dir_.path())) {
    EXPECT_TRUE(name == "rvquil" || name == "rvquil.dat" || name == "RVQUIL.DAT" ||
                name == "rvquil.log" || name == "rvquil.lck" || name == "door" || name == "mail")
        << name;
  }
  ExpectOnlyMessage(Path("mail/users/users"), "John Caller", "Jane Sysop",
                    StoredText(kReceiptLines));
  ExpectOnlyMessage(Path("mail/sysop/sysop"), "Jane Sysop", "Ravenquill", StoredText(kChargeLines));
  ExpectReceipt(ReadMessage('J', Path("mail/users/USERS"), 1), WithClosing(kReceiptLines, 1));
  ExpectCharge(ReadMessage('J', Path("mail/sysop/SYSOP"), 1), WithClosing(kChargeLines, 1));
}

TEST_F(JamPostingTest, BothReportsJoinABaseAnotherProgramFilled) {
  app::PostConfig c = JamConfig();
  c.SysopBasePath = c.UserBasePath;
  c.SysopBaseFile = c.UserBaseFile;
  WriteConfig(c);
  jamtest::Base fixture;
  fixture.base_msg_num = 10;
  for (const char* to : {"Older One", "Older Two", "Older Three"}) {
    jamtest::Message m = jamtest::MessageTo(to, "an older text without CR");
    m.subfields.emplace_back(2001, "1/2 3/4");
    fixture.messages.push_back(m);
  }
  fixture.messages[1].deleted = true;
  jamtest::WriteBase(Path("mail/users/users"), fixture);
  jamtest::Files before = jamtest::ReadFiles(Path("mail/users/users"));
  ASSERT_TRUE(PostSampleReports(3));

  jamtest::Files f = jamtest::ReadFiles(Path("mail/users/users"));
  EXPECT_EQ(f.jhr.substr(24, before.jhr.size() - 24), before.jhr.substr(24));
  EXPECT_EQ(f.jdt, before.jdt + StoredText(kReceiptLines) + StoredText(kChargeLines));
  EXPECT_EQ(f.jdx.substr(0, 24), before.jdx);
  ASSERT_EQ(f.jdx.size(), 40u);
  EXPECT_EQ(jamtest::ActiveCount(f), 4u);
  EXPECT_EQ(jamtest::ModCounter(f), 2u);
  EXPECT_EQ(jamtest::ParseHeader(f.jhr, jamtest::Get32(f.jdx, 28)).msg_num, 13u);
  EXPECT_EQ(jamtest::ParseHeader(f.jhr, jamtest::Get32(f.jdx, 36)).msg_num, 14u);
  ExpectReceipt(ReadMessage('J', Path("mail/users/USERS"), 13), WithClosing(kReceiptLines, 1));
  ExpectCharge(ReadMessage('J', Path("mail/users/USERS"), 14), WithClosing(kChargeLines, 1));
  ReadBack old = ReadMessage('J', Path("mail/users/USERS"), 12);
  EXPECT_EQ(old.to, "Older Three");
  EXPECT_EQ(old.lines, (Lines{"SEEN-BY: 1/2 3/4", "an older text without CR"}));
}

}  // namespace
}  // namespace rvquil_test
