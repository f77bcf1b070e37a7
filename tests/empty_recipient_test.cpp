// A receipt without a caller line would reach nobody: no mail scan finds a
// message to an empty name. It is not posted; it waits whole under its
// backup name, with a line that says why, and the charge summary beside it
// is posted all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

using reliability::Installation;

class EmptyRecipient : public ::testing::TestWithParam<char> {};

TEST_P(EmptyRecipient, ReceiptWithoutCallerLineGoesToItsBackup) {
  const char letter = GetParam();
  testkit::TempDir dir;
  Installation install(dir.path(), letter, letter, true);
  const std::string receipt = "Thank you for your order\r\nAmount......: $25.00\r\n";
  install.WriteReport("RECEIPT.1", receipt);
  install.WriteReport("LASTCHG.1", "charge\r\n");
  const reliability::Launch l = install.PostLaunch(1);
  ASSERT_EQ(reliability::WaitProgram(reliability::StartProgram(l)), 0)
      << testkit::ReadHostFile(l.output_file);
  reliability::BaseReading users = reliability::ReadWholeBase(letter, install.UserBasePath());
  ASSERT_TRUE(users.ok()) << reliability::JoinLines(users.errors);
  reliability::ReportFate fate = reliability::FateOf(install.door(), "RECEIPT.1", receipt, users);
  EXPECT_EQ(fate.messages, 0);
  EXPECT_EQ(fate.under_backup, 1);
  EXPECT_EQ(testkit::ReadHostFile(testkit::FindHostFile(install.door(), "RECEIPT.BAK")), receipt);
  EXPECT_TRUE(testkit::FindHostFile(install.door(), "LASTCHG.1").empty()) << "not posted";
  const std::vector<std::string> log = install.LastRunLines();
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
            (std::vector<std::string>{": Reading RECEIPT.1 ...", "! No caller in RECEIPT.1",
                                      "! Renaming RECEIPT.1 to RECEIPT.BAK"}));
  std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, install.UserBasePath());
  EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
}

INSTANTIATE_TEST_SUITE_P(Formats, EmptyRecipient, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

}  // namespace

}  // namespace rvquil_test
