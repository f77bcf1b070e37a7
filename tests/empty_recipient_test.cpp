// A receipt without a caller line is posted to an empty recipient name; the
// message must be there for every reader like any other, since its report
// is deleted once the save answered 0.
#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"
#include "tests/testkit/temp_dir.h"

namespace {

using reliability::Installation;

class EmptyRecipient : public ::testing::TestWithParam<char> {};

TEST_P(EmptyRecipient, ReceiptWithoutCallerLineIsReadable) {
  const char letter = GetParam();
  testkit::TempDir dir;
  Installation install(dir.path(), letter, letter, true);
  const std::string receipt = "Thank you for your order\r\nAmount......: $25.00\r\n";
  install.WriteReport("RECEIPT.1", receipt);
  const reliability::Launch l = install.PostLaunch(1);
  ASSERT_EQ(reliability::WaitProgram(reliability::StartProgram(l)), 0)
      << testkit::ReadHostFile(l.output_file);
  reliability::BaseReading users = reliability::ReadWholeBase(letter, install.UserBasePath());
  ASSERT_TRUE(users.ok()) << reliability::JoinLines(users.errors);
  reliability::ReportFate fate = reliability::FateOf(install.door(), "RECEIPT.1", receipt, users);
  EXPECT_FALSE(fate.under_own_name || fate.under_backup > 0) << "the receipt was not posted";
  ASSERT_EQ(users.messages.size(), 1u) << "the receipt's message cannot be found";
  EXPECT_EQ(fate.messages, 1);
  EXPECT_EQ(users.messages[0].recipient, "");
  EXPECT_EQ(users.messages[0].sender, Installation::kSysopName);
  std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, install.UserBasePath());
  EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
}

INSTANTIATE_TEST_SUITE_P(Formats, EmptyRecipient, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

}  // namespace
