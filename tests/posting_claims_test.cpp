// Claims left by a run that died, settled by the next run of the node, on
// the real rvquil in every format: the report directory holds a claim
// (RECEIPT.1.POSTING-<date>-<time>) as a killed run leaves it, the base
// holds what that run had saved, and a normal run must post the report once
// in all: erase a claim whose message is in the base, post one whose
// message is not, and keep one it cannot decide about under a backup name
// with the interrupted-run line. A claim that is a second name of a file
// (a link-and-unlink rename cut short) is only that name.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/report_claim.h"
#include "msgbase/all_formats.h"
#include "support/text.h"
#include "tests/posted_reports.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

namespace fs = std::filesystem;
using reliability::Installation;
using Lines = std::vector<std::string>;

// A claim made this many seconds from now.
std::string ClaimOf(const std::string& report, int seconds_from_now) {
  time_t at = time(nullptr) + seconds_from_now;
  tm local{};
  localtime_r(&at, &local);
  dos::ClockReading r;
  r.year = static_cast<uint16_t>(local.tm_year + 1900);
  r.month = static_cast<uint16_t>(local.tm_mon + 1);
  r.day = static_cast<uint16_t>(local.tm_mday);
  r.hour = static_cast<uint16_t>(local.tm_hour);
  r.minute = static_cast<uint16_t>(local.tm_min);
  r.second = static_cast<uint16_t>(local.tm_sec);
  return app::ClaimName(report, r);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

Lines Then(Lines first, const Lines& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

class PostingClaims : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    msgbase::RegisterAllFormats();
    install_ = std::make_unique<Installation>(dir_.path(), GetParam(), GetParam(), true);
    receipt_ = reliability::ReceiptReport("Caller One", "claimed");
    charge_ = reliability::LastChargeReport("claimed");
  }

  // The receipt's message as the dead run saved it, count times.
  void SavedBefore(int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(reliability::SavePostedMessage(GetParam(), install_->UserBasePath(),
                                                 Installation::kSysopName, "Caller One",
                                                 reliability::ReportLines(receipt_)));
    }
  }

  // Runs node 1 and checks its lines, what the door holds afterwards and
  // how often each report is in its base.
  void RunAndExpect(const Lines& lines, const Lines& door, int receipts, int charges) {
    ASSERT_EQ(install_->Post(1), 0) << install_->Output();
    EXPECT_EQ(install_->LastRunLines(), lines);
    EXPECT_EQ(testkit::ListHostDir(install_->door()), door);
    for (bool receipt : {true, false}) {
      reliability::BaseReading base = reliability::ReadWholeBase(
          GetParam(), receipt ? install_->UserBasePath() : install_->SysopBasePath());
      ASSERT_TRUE(base.ok()) << reliability::JoinLines(base.errors);
      reliability::ReportFate fate =
          reliability::FateOf(install_->door(), receipt ? "RECEIPT.1" : "LASTCHG.1",
                              receipt ? receipt_ : charge_, base);
      EXPECT_EQ(fate.messages, receipt ? receipts : charges);
      EXPECT_EQ(base.messages.size(), static_cast<size_t>(fate.messages));
    }
  }

  // The lines of a run that finds no new report.
  Lines NoNewReports() const {
    return rvquil_test::Joined(
        {rvquil_test::MissingReportLines("RECEIPT.1", install_->door() + "/RECEIPT.1"),
         rvquil_test::MissingReportLines("LASTCHG.1", install_->door() + "/LASTCHG.1"),
         {": Finished!"}});
  }

  testkit::TempDir dir_;
  std::unique_ptr<Installation> install_;
  std::string receipt_, charge_;
};

TEST_P(PostingClaims, AClaimWhoseMessageIsInTheBaseIsErased) {
  const std::string claim = ClaimOf("RECEIPT.1", -60);
  install_->WriteReport(claim, receipt_);
  SavedBefore(1);
  RunAndExpect(Then({": Reading " + claim + " ...", ": Opening Message Base: USERS",
                     ": Already posted, erasing " + claim},
                    NoNewReports()),
               {}, 1, 0);
}

TEST_P(PostingClaims, AClaimWhoseMessageIsNotInTheBaseIsPostedNow) {
  // The door spelled its reports in lower case: the claim kept that, and
  // the log names it so.
  const std::string claim = Lower(ClaimOf("LASTCHG.1", -60));
  install_->WriteReport(claim, charge_);
  RunAndExpect(Then({": Reading " + claim + " ...", ": Opening Message Base: SYSOP",
                     ": Posting Last Charge Information", ": Erasing " + claim},
                    NoNewReports()),
               {}, 0, 1);
}

TEST_P(PostingClaims, AnIdenticalMessageSavedBeforeTheClaimDoesNotCount) {
  SavedBefore(1);
  const std::string claim = ClaimOf("RECEIPT.1", 120);
  install_->WriteReport(claim, receipt_);
  RunAndExpect(Then({": Reading " + claim + " ...", ": Opening Message Base: USERS",
                     ": Posting Receipt to: Caller One", ": Erasing " + claim},
                    NoNewReports()),
               {}, 2, 0);
}

TEST_P(PostingClaims, AClaimFoundTwiceGoesToABackupWithTheInterruptedRunLine) {
  const std::string claim = ClaimOf("RECEIPT.1", -60);
  install_->WriteReport(claim, receipt_);
  SavedBefore(2);
  RunAndExpect(Then({": Reading " + claim + " ...", ": Opening Message Base: USERS",
                     "! Interrupted run may have posted RECEIPT.1",
                     "! Renaming " + claim + " to RECEIPT.BAK"},
                    NoNewReports()),
               {"RECEIPT.BAK"}, 2, 0);
  EXPECT_EQ(testkit::ReadHostFile(install_->door() + "/RECEIPT.BAK"), receipt_);
}

TEST_P(PostingClaims, AClaimWhoseBaseCannotBeOpenedGoesToABackup) {
  const std::string claim = ClaimOf("RECEIPT.1", -60);
  install_->WriteReport(claim, receipt_);
  fs::remove_all(dir_ / "mail/users");
  ASSERT_EQ(install_->Post(1), 0) << install_->Output();
  EXPECT_EQ(
      install_->LastRunLines(),
      Then({": Reading " + claim + " ...", ": Opening Message Base: USERS",
            "! Msg Base USERS: Path does not exist!", rvquil_test::ReasonLine(dir_ / "mail/users/"),
            "! Error opening Message Base!", "! Interrupted run may have posted RECEIPT.1",
            "! Renaming " + claim + " to RECEIPT.BAK"},
           NoNewReports()));
  EXPECT_EQ(testkit::ListHostDir(install_->door()), Lines{"RECEIPT.BAK"});
  EXPECT_EQ(testkit::ReadHostFile(install_->door() + "/RECEIPT.BAK"), receipt_);
}

// Two claims of one report (two runs that died): the older is settled
// first, so the base holds the texts in the order the door wrote them.
TEST_P(PostingClaims, ClaimsOfOneReportAreSettledOldestFirst) {
  const std::string older = ClaimOf("RECEIPT.1", -120);
  const std::string newer = ClaimOf("RECEIPT.1", -60);
  const std::string older_text = reliability::ReceiptReport("Caller One", "older");
  install_->WriteReport(newer, receipt_);
  install_->WriteReport(older, older_text);
  ASSERT_EQ(install_->Post(1), 0) << install_->Output();
  EXPECT_EQ(install_->LastRunLines(),
            Then({": Reading " + older + " ...", ": Opening Message Base: USERS",
                  ": Posting Receipt to: Caller One", ": Erasing " + older,
                  ": Reading " + newer + " ...", ": Opening Message Base: USERS",
                  ": Posting Receipt to: Caller One", ": Erasing " + newer},
                 NoNewReports()));
  reliability::BaseReading base = reliability::ReadWholeBase(GetParam(), install_->UserBasePath());
  ASSERT_TRUE(base.ok()) << reliability::JoinLines(base.errors);
  ASSERT_EQ(base.messages.size(), 2U);
  EXPECT_EQ(base.messages[0].text, reliability::PostedText(reliability::ReportLines(older_text)));
  EXPECT_EQ(base.messages[1].text, reliability::PostedText(reliability::ReportLines(receipt_)));
}

// A caller name longer than a format keeps (35 characters in *.MSG and
// Squish, 65 in JAM) comes back cut: the cut name is the same recipient.
TEST_P(PostingClaims, AStoredRecipientCutFromALongCallerNameCountsAsTheSame) {
  const std::string caller(70, 'L');
  receipt_ = reliability::ReceiptReport(caller, "long name");
  const std::string claim = ClaimOf("RECEIPT.1", -60);
  install_->WriteReport(claim, receipt_);
  ASSERT_TRUE(reliability::SavePostedMessage(GetParam(), install_->UserBasePath(),
                                             Installation::kSysopName, caller,
                                             reliability::ReportLines(receipt_)));
  RunAndExpect(Then({": Reading " + claim + " ...", ": Opening Message Base: USERS",
                     ": Already posted, erasing " + claim},
                    NoNewReports()),
               {}, 1, 0);
}

// Another receipt for the same caller, saved after the claim was made, is
// not the claim's message: the claim is posted.
TEST_P(PostingClaims, AMessageToTheSameRecipientWithAnotherTextDoesNotCount) {
  const std::string claim = ClaimOf("RECEIPT.1", -60);
  install_->WriteReport(claim, receipt_);
  const std::string other = reliability::ReceiptReport("Caller One", "another charge");
  ASSERT_TRUE(reliability::SavePostedMessage(GetParam(), install_->UserBasePath(),
                                             Installation::kSysopName, "Caller One",
                                             reliability::ReportLines(other)));
  ASSERT_EQ(install_->Post(1), 0) << install_->Output();
  EXPECT_EQ(install_->LastRunLines(),
            Then({": Reading " + claim + " ...", ": Opening Message Base: USERS",
                  ": Posting Receipt to: Caller One", ": Erasing " + claim},
                 NoNewReports()));
  EXPECT_EQ(testkit::ListHostDir(install_->door()), Lines{});
  reliability::BaseReading base = reliability::ReadWholeBase(GetParam(), install_->UserBasePath());
  ASSERT_TRUE(base.ok()) << reliability::JoinLines(base.errors);
  ASSERT_EQ(base.messages.size(), 2U);
  EXPECT_EQ(base.messages[1].text, reliability::PostedText(reliability::ReportLines(receipt_)));
}

// A file system without the rename that never replaces renames by link and
// unlink; a kill between them leaves the file under both names.
TEST_P(PostingClaims, AClaimThatIsASecondNameOfTheReportOnlyGoes) {
  const std::string claim = ClaimOf("RECEIPT.1", -60);
  install_->WriteReport("RECEIPT.1", receipt_);
  ASSERT_EQ(
      link((install_->door() + "/RECEIPT.1").c_str(), (install_->door() + "/" + claim).c_str()), 0);
  RunAndExpect(rvquil_test::Joined(
                   {rvquil_test::ReceiptPostedLines("1", "Caller One"),
                    rvquil_test::MissingReportLines("LASTCHG.1", install_->door() + "/LASTCHG.1"),
                    {": Finished!"}}),
               {}, 1, 0);
}

TEST_P(PostingClaims, AClaimThatIsASecondNameOfABackupOnlyGoes) {
  const std::string claim = ClaimOf("RECEIPT.1", -60);
  install_->WriteReport("RECEIPT.BAK", receipt_);
  ASSERT_EQ(
      link((install_->door() + "/RECEIPT.BAK").c_str(), (install_->door() + "/" + claim).c_str()),
      0);
  RunAndExpect(NoNewReports(), {"RECEIPT.BAK"}, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, PostingClaims, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

}  // namespace

}  // namespace rvquil_test
