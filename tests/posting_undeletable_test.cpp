// Reports the run may read but not remove, on the real rvquil in every
// format: a report directory with the sticky bit holding another user's
// reports, and one the run may read but not write. The run (as the
// unprivileged nobody account: root ignores both) must not post them, since
// it could not delete them afterwards and every later run would post them
// again: it says so with a '!' line and leaves them as they are, run after
// run.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "msgbase/all_formats.h"
#include "tests/posted_reports.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

using reliability::Installation;
using Lines = std::vector<std::string>;

constexpr int kNobody = 65534;

class UndeletableReports : public ::testing::TestWithParam<std::tuple<char, unsigned>> {
 protected:
  void SetUp() override { msgbase::RegisterAllFormats(); }
};

TEST_P(UndeletableReports, AreNotPostedAndStayAsTheyAre) {
  const auto [letter, door_mode] = GetParam();
  testkit::TempDir dir;
  Installation install(dir.path(), letter, letter, true);
  const std::string receipt = reliability::ReceiptReport("Caller One", "undeletable");
  const std::string charge = reliability::LastChargeReport("undeletable");
  install.WriteReport("RECEIPT.1", receipt);
  install.WriteReport("LASTCHG.1", charge);
  // Everything open to nobody but the report directory; the reports stay
  // root's, readable by all.
  reliability::OpenUpTree(dir.path());
  ASSERT_TRUE(reliability::SetMode(install.door(), door_mode));
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_EQ(install.Post(1, kNobody), 0) << install.Output();
    EXPECT_EQ(reliability::SanitizerReport(install.Output()), "");
    // The system's reason follows: the sticky bit refuses another user's
    // file (EPERM), a read-only directory any change (EACCES).
    const std::string why = door_mode == 01777u ? "Operation not permitted" : "Permission denied";
    EXPECT_EQ(install.LastRunLines(),
              (Lines{": Reading RECEIPT.1 ...", ": Reading RECEIPT.1 ...",
                     "! Cannot remove RECEIPT.1, not posted",
                     rvquil_test::ReasonLine(install.door() + "/RECEIPT.1", why),
                     ": Reading LASTCHG.1 ...", "! Cannot remove LASTCHG.1, not posted",
                     rvquil_test::ReasonLine(install.door() + "/LASTCHG.1", why), ": Finished!"}));
    EXPECT_EQ(testkit::ListHostDir(install.door()), (Lines{"LASTCHG.1", "RECEIPT.1"}));
    EXPECT_EQ(testkit::ReadHostFile(install.door() + "/RECEIPT.1"), receipt);
    EXPECT_EQ(testkit::ReadHostFile(install.door() + "/LASTCHG.1"), charge);
    for (const std::string& path : {install.UserBasePath(), install.SysopBasePath()}) {
      reliability::BaseReading base = reliability::ReadWholeBase(letter, path);
      ASSERT_TRUE(base.ok()) << reliability::JoinLines(base.errors);
      EXPECT_TRUE(base.messages.empty()) << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, UndeletableReports,
                         ::testing::Combine(::testing::ValuesIn(reliability::kFormatLetters),
                                            ::testing::Values(01777u, 0555u)),
                         [](const auto& row) {
                           return reliability::FormatName(std::get<0>(row.param)) +
                                  (std::get<1>(row.param) == 01777u ? "StickyDirectory"
                                                                    : "ReadOnlyDirectory");
                         });

}  // namespace

}  // namespace rvquil_test
