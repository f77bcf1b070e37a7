// The real rvquil binary posting both reports into *.MSG bases, in separate
// directories and in one shared directory; the messages are checked byte by
// byte and read back through the *.MSG base itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "msgbase/fido/fido_message_base.h"
#include "tests/posted_reports.h"
#include "tests/reliability/installation.h"
#include "tests/rvquil_program.h"

namespace rvquil_test {
namespace {

// The stored bytes as the header table has them: only the names, the
// subject, the date field and the attributes private and local are set.
void ExpectStoredLayout(const std::string& file, const std::string& text) {
  ASSERT_GE(file.size(), 191u);
  static const std::regex date_field(
      R"(\d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d  \d\d:\d\d:00)");
  EXPECT_TRUE(std::regex_match(file.substr(144, 19), date_field)) << file.substr(144, 19);
  EXPECT_EQ(file[163], '\0');
  EXPECT_EQ(file.substr(164, 22), std::string(22, '\0'));
  EXPECT_EQ(file.substr(186, 2), std::string("\x01\x01", 2));
  EXPECT_EQ(file.substr(188, 2), std::string(2, '\0'));
  EXPECT_EQ(file.substr(190), text + '\0');
}

void ExpectFidoReceipt(const ReadBack& m) {
  ExpectReceipt(m, WithClosing(kReceiptLines, 2));
  EXPECT_NE(m.date, "09-06-89");  // the date field read, not the unreadable-date value
}

void ExpectFidoCharge(const ReadBack& m) { ExpectCharge(m, WithClosing(kChargeLines, 2)); }

using FidoPostingTest = ProgramDir;

TEST_F(FidoPostingTest, BothReportsGoIntoSeparateDirectories) {
  WriteConfig(MsgConfig());
  ASSERT_TRUE(PostSampleReports(3));

  EXPECT_EQ(testkit::ListHostDir(Path("mail/users")), Lines{"1.msg"});  // no compose file left
  EXPECT_EQ(testkit::ListHostDir(Path("mail/sysop")), Lines{"1.msg"});
  const std::string receipt = testkit::ReadHostFile(Path("mail/users/1.msg"));
  ExpectStoredLayout(receipt, reliability::PostedText(kReceiptLines));
  EXPECT_EQ(receipt.substr(0, 36), "Jane Sysop" + std::string(26, '\0'));
  EXPECT_EQ(receipt.substr(36, 36), "John Caller" + std::string(25, '\0'));
  ExpectStoredLayout(testkit::ReadHostFile(Path("mail/sysop/1.msg")),
                     reliability::PostedText(kChargeLines));

  ExpectFidoReceipt(ReadMessage('F', Path("mail/users"), 1));
  ExpectFidoCharge(ReadMessage('F', Path("mail/sysop"), 1));
}

TEST_F(FidoPostingTest, BothReportsShareOneDirectoryAfterItsHighestMessage) {
  app::PostConfig c = MsgConfig();
  c.SysopBasePath = c.UserBasePath;
  WriteConfig(c);
  const std::string old = std::string(190, '\0') + "older\r" + '\0';
  for (const char* name : {"1.MSG", "2.MSG", "3.MSG", "README.MSG", "40000.MSG", ".9.MSG"}) {
    testkit::WriteHostFile(Path(std::string("mail/users/") + name), old);
  }
  std::filesystem::create_directory(Path("mail/users/8.MSG"));  // no message, though so named
  ASSERT_TRUE(PostSampleReports(3));

  EXPECT_EQ(testkit::ListHostDir(Path("mail/users")),
            (Lines{".9.MSG", "1.MSG", "2.MSG", "3.MSG", "4.msg", "40000.MSG", "5.msg", "8.MSG",
                   "README.MSG"}));
  for (const char* name : {"1.MSG", "2.MSG", "3.MSG", "README.MSG", "40000.MSG", ".9.MSG"}) {
    EXPECT_EQ(testkit::ReadHostFile(Path(std::string("mail/users/") + name)), old) << name;
  }
  ExpectStoredLayout(testkit::ReadHostFile(Path("mail/users/4.msg")),
                     reliability::PostedText(kReceiptLines));
  ExpectStoredLayout(testkit::ReadHostFile(Path("mail/users/5.msg")),
                     reliability::PostedText(kChargeLines));
  ExpectFidoReceipt(ReadMessage('F', Path("mail/users"), 4));
  ExpectFidoCharge(ReadMessage('F', Path("mail/users"), 5));

  auto base = msgbase::FidoMessageBase::Make();
  base->SetBasePath(Path("mail/users"));
  ASSERT_EQ(base->OpenBase(), 0);
  EXPECT_EQ(base->CountMessages(), 5);
  EXPECT_EQ(base->GetHighestNumber(), 5);
}

}  // namespace
}  // namespace rvquil_test
