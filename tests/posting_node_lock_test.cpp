// One run of a node at a time, on the real rvquil: runs of the same node
// started together post each report once; a run that finds its node held
// by another waits through the lock retries and then leaves the reports
// alone with a '!' line, while other nodes go on; a file system without
// locks, or a program directory where RVQUIL.LCK cannot be made, posts
// nothing either.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include "msgbase/all_formats.h"
#include "tests/posted_reports.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"
#include "tests/reliability/strace_runs.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

using reliability::Installation;
using Lines = std::vector<std::string>;

constexpr int kNobody = 65534;

// Both reports of the node still there, unchanged, and neither base
// holding a message.
void ExpectUntouched(const Installation& install, int node, const std::string& receipt,
                     const std::string& charge) {
  const std::string n = std::to_string(node);
  EXPECT_EQ(testkit::ReadHostFile(install.door() + "/RECEIPT." + n), receipt);
  EXPECT_EQ(testkit::ReadHostFile(install.door() + "/LASTCHG." + n), charge);
  EXPECT_TRUE(
      reliability::ReadWholeBase(install.user_letter(), install.UserBasePath()).messages.empty());
  EXPECT_TRUE(
      reliability::ReadWholeBase(install.sysop_letter(), install.SysopBasePath()).messages.empty());
}

class SameNodeConcurrency : public ::testing::TestWithParam<std::tuple<char, int>> {
 protected:
  void SetUp() override { msgbase::RegisterAllFormats(); }
};

TEST_P(SameNodeConcurrency, EachReportIsPostedOnce) {
  const auto [letter, runs] = GetParam();
  testkit::TempDir dir;
  Installation install(dir.path(), letter, letter, true);
  const std::string receipt = reliability::ReceiptReport("Caller One", "same node");
  const std::string charge = reliability::LastChargeReport("same node");
  install.WriteReport("RECEIPT.1", receipt);
  install.WriteReport("LASTCHG.1", charge);
  std::vector<reliability::Launch> launches;
  for (int i = 0; i < runs; ++i) {
    launches.push_back(install.PostLaunch(1, "out-" + std::to_string(i) + ".txt"));
  }
  std::vector<int> statuses = reliability::RunTogether(launches);
  for (int i = 0; i < runs; ++i) {
    std::string out = testkit::ReadHostFile(launches[static_cast<size_t>(i)].output_file);
    EXPECT_EQ(statuses[static_cast<size_t>(i)], 0) << out;
    EXPECT_EQ(reliability::SanitizerReport(out), "");
  }
  for (bool is_receipt : {true, false}) {
    reliability::BaseReading base = reliability::ReadWholeBase(
        letter, is_receipt ? install.UserBasePath() : install.SysopBasePath());
    ASSERT_TRUE(base.ok()) << reliability::JoinLines(base.errors);
    reliability::ReportFate fate =
        reliability::FateOf(install.door(), is_receipt ? "RECEIPT.1" : "LASTCHG.1",
                            is_receipt ? receipt : charge, base);
    EXPECT_EQ(fate.messages, 1);
    EXPECT_EQ(fate.files(), 0);
    EXPECT_EQ(base.messages.size(), 1u);
  }
  // One run posted both; every other one found them gone.
  const std::string log = testkit::ReadHostFile(testkit::FindHostFile(dir.path(), "RVQUIL.LOG"));
  auto count = [&log](const std::string& text) {
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Posting Receipt to: Caller One"), 1) << log;
  EXPECT_EQ(count("Error opening RECEIPT.1"), runs - 1) << log;
  EXPECT_EQ(count("Finished!"), runs) << log;
}

INSTANTIATE_TEST_SUITE_P(Formats, SameNodeConcurrency,
                         ::testing::Combine(::testing::ValuesIn(reliability::kFormatLetters),
                                            ::testing::Values(2, 4, 8)),
                         [](const auto& row) {
                           return reliability::FormatName(std::get<0>(row.param)) +
                                  std::to_string(std::get<1>(row.param)) + "Runs";
                         });

class NodeLock : public ::testing::Test {
 protected:
  void SetUp() override {
    msgbase::RegisterAllFormats();
    install_ = std::make_unique<Installation>(dir_.path(), 'J', 'S', true);
    for (int node : {1, 2}) {
      const std::string n = std::to_string(node);
      install_->WriteReport("RECEIPT." + n, receipt_);
      install_->WriteReport("LASTCHG." + n, charge_);
    }
  }

  testkit::TempDir dir_;
  std::unique_ptr<Installation> install_;
  const std::string receipt_ = reliability::ReceiptReport("Caller One", "locked");
  const std::string charge_ = reliability::LastChargeReport("locked");
};

// Another run of node 1 holding its byte of RVQUIL.LCK: 32768 + 1.
class HeldNode {
 public:
  explicit HeldNode(const std::string& lock_file) {
    // Close-on-exec: a program the test starts must not hold the lock too.
    fd_ = open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 32769;
    lock.l_len = 1;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldNode() { Release(); }
  bool held() const { return held_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool held_ = false;
};

TEST_F(NodeLock, ARunWaitsWhileAnotherRunHasItsNodeAndOtherNodesGoOn) {
  HeldNode other(dir_ / "rvquil.lck");
  ASSERT_TRUE(other.held());
  const int waiting = reliability::StartProgram(install_->PostLaunch(1, "waiting.txt"));
  ASSERT_GT(waiting, 0);
  // Node 2 starts once node 1's run has headed the log and so waits for its
  // node: a slow start would otherwise put node 1's header after node 2's.
  auto headed = [&] {
    const std::string log = testkit::FindHostFile(dir_.path(), "RVQUIL.LOG");
    return !log.empty() && testkit::ReadHostFile(log).find("--- Created by") != std::string::npos;
  };
  for (int tries = 0; !headed(); ++tries) {
    ASSERT_LT(tries, 3000) << "the waiting run never headed its log";
    reliability::SleepMicros(10000);
  }

  auto posted = [](const std::string& n) { return rvquil_test::BothPostedLines(n, "Caller One"); };
  ASSERT_EQ(install_->Post(2), 0) << install_->Output();
  EXPECT_EQ(install_->LastRunLines(), posted("2"));
  // Node 1's run is still waiting, its reports untouched ...
  EXPECT_EQ(testkit::ListHostDir(install_->door()), (Lines{"LASTCHG.1", "RECEIPT.1"}));
  // ... and posts them once the other run lets go.
  other.Release();
  EXPECT_EQ(reliability::WaitProgram(waiting), 0);
  // Its header came before node 2's run, its lines after it.
  Lines both = posted("2");
  for (const std::string& line : posted("1")) both.push_back(line);
  EXPECT_EQ(install_->LastRunLines(), both);
  EXPECT_TRUE(testkit::ListHostDir(install_->door()).empty());
}

// The one test that waits the 15 seconds of the lock retries.
TEST_F(NodeLock, ARunGivesUpAfterTheRetriesAndLeavesTheReports) {
  HeldNode other(dir_ / "rvquil.lck");
  ASSERT_TRUE(other.held());
  ASSERT_EQ(install_->Post(1), 0) << install_->Output();
  EXPECT_EQ(install_->LastRunLines(),
            (Lines{"! Node 1 is in use by another run, not posted", ": Finished!"}));
  ExpectUntouched(*install_, 1, receipt_, charge_);
}

TEST_F(NodeLock, AFileSystemWithoutLocksPostsNothing) {
  ASSERT_FALSE(reliability::StraceProgram().empty()) << "strace is needed for this test";
  // Every lock the run asks for is refused as where the file system has none.
  reliability::StraceOptions no_locks;
  no_locks.failing_calls.push_back({"fcntl", "ENOLCK"});
  ASSERT_EQ(reliability::WaitProgram(reliability::StartProgram(
                reliability::UnderStrace(install_->PostLaunch(1), no_locks))),
            0)
      << install_->Output();
  EXPECT_EQ(install_->LastRunLines(),
            (Lines{"! Cannot lock RVQUIL.LCK, not posted", ": Finished!"}));
  ExpectUntouched(*install_, 1, receipt_, charge_);
}

TEST_F(NodeLock, AProgramDirectoryWhereTheLockFileCannotBeMadePostsNothing) {
  testkit::WriteHostFile(dir_ / "rvquil.log", "");
  reliability::OpenUpTree(dir_.path());
  ASSERT_TRUE(reliability::SetMode(dir_.path(), 0555));
  const int status = install_->Post(1, kNobody);
  ASSERT_TRUE(reliability::SetMode(dir_.path(), 0777));
  ASSERT_EQ(status, 0) << install_->Output();
  EXPECT_EQ(install_->LastRunLines(),
            (Lines{"! Cannot open RVQUIL.LCK, not posted", ": Finished!"}));
  ExpectUntouched(*install_, 1, receipt_, charge_);
}

}  // namespace

}  // namespace rvquil_test
