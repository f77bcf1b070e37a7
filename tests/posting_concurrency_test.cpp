// Posting runs of the real rvquil for different nodes at the same moment,
// into one user base and one sysop base: each report ends as exactly one
// message with its exact text, or is kept under a backup name when its save
// failed; the bases are consistent afterwards and the log holds every run.
// Once with the bases in place, once with every run finding them missing and
// creating them. (tests/concurrent_log_test.cpp is the log's own test.)
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "msgbase/all_formats.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"
#include "tests/reliability/scale.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

using reliability::Installation;

// Writes a receipt and a charge summary for each node 1..nodes into the
// door (their bytes go to receipts and charges) and makes a posting run of
// each node, its output in out-<node>.txt.
std::vector<reliability::Launch> ReportsAndRuns(const Installation& install, int nodes, int round,
                                                std::vector<std::string>& receipts,
                                                std::vector<std::string>& charges) {
  std::vector<reliability::Launch> launches;
  for (int node = 1; node <= nodes; ++node) {
    std::string tag = "node " + std::to_string(node) + " round " + std::to_string(round);
    receipts.push_back(reliability::ReceiptReport("Caller " + std::to_string(node), tag));
    charges.push_back(reliability::LastChargeReport(tag));
    install.WriteReport("RECEIPT." + std::to_string(node), receipts.back());
    install.WriteReport("LASTCHG." + std::to_string(node), charges.back());
    launches.push_back(install.PostLaunch(node, "out-" + std::to_string(node) + ".txt"));
  }
  return launches;
}

class PostingConcurrency : public ::testing::TestWithParam<std::tuple<char, bool>> {
 protected:
  void SetUp() override { msgbase::RegisterAllFormats(); }
};

TEST_P(PostingConcurrency, NodesPostIntoSharedBasesAtOnce) {
  const auto [letter, bases_exist] = GetParam();
  const int nodes = reliability::Scaled(8, 24);
  const int rounds = reliability::Scaled(1, 3);
  testkit::TempDir dir;
  Installation install(dir.path(), letter, letter, bases_exist);
  // The installation has run before: its log is there (the first runs of
  // all on a fresh installation are the log test's).
  testkit::WriteHostFile(dir / "rvquil.log", "");
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> receipts, charges;
    std::vector<reliability::Launch> launches =
        ReportsAndRuns(install, nodes, round, receipts, charges);
    std::vector<int> statuses = reliability::RunTogether(launches);
    for (size_t i = 0; i < launches.size(); ++i) {
      std::string out = testkit::ReadHostFile(launches[i].output_file);
      EXPECT_EQ(statuses[i], 0) << "node " << i + 1 << ": " << out;
      EXPECT_EQ(reliability::SanitizerReport(out), "") << "node " << i + 1;
    }

    reliability::BaseReading users = reliability::ReadWholeBase(letter, install.UserBasePath());
    reliability::BaseReading sysop = reliability::ReadWholeBase(letter, install.SysopBasePath());
    ASSERT_TRUE(users.ok()) << users.open_status << "\n" << reliability::JoinLines(users.errors);
    ASSERT_TRUE(sysop.ok()) << sysop.open_status << "\n" << reliability::JoinLines(sysop.errors);
    int posted = 0;
    for (size_t i = 0; i < receipts.size(); ++i) {
      const size_t node = i + 1;
      SCOPED_TRACE("node " + std::to_string(node));
      for (bool receipt : {true, false}) {
        const std::string name = (receipt ? "RECEIPT." : "LASTCHG.") + std::to_string(node);
        const std::string& bytes = receipt ? receipts[i] : charges[i];
        const reliability::BaseReading& base = receipt ? users : sysop;
        reliability::ReportFate fate = reliability::FateOf(install.door(), name, bytes, base);
        EXPECT_TRUE(fate.kept()) << name << " is lost: no message, no report";
        EXPECT_LE(fate.messages, 1) << name << " was posted " << fate.messages << " times";
        if (fate.messages == 1) {
          ++posted;
          EXPECT_FALSE(fate.under_own_name || fate.under_backup > 0)
              << name << " was posted and is still there";
          for (const reliability::StoredMessage& m : base.messages) {
            if (m.text != reliability::PostedText(reliability::ReportLines(bytes))) continue;
            EXPECT_EQ(m.sender, receipt ? Installation::kSysopName : "Ravenquill");
            EXPECT_EQ(m.recipient,
                      receipt ? "Caller " + std::to_string(node) : Installation::kSysopName);
          }
        } else {
          // Not posted: under its own name (the run never came to it) or
          // under exactly one backup name (its save failed).
          EXPECT_TRUE(fate.under_own_name != (fate.under_backup == 1))
              << name << ": under its own name " << fate.under_own_name << ", under "
              << fate.under_backup << " backup names";
        }
      }
    }
    // Every message in the bases belongs to a report.
    EXPECT_EQ(users.messages.size() + sysop.messages.size(), static_cast<size_t>(posted))
        << "messages that belong to no report";
    for (const auto& [path, what] : {std::pair{install.UserBasePath(), "user base"},
                                     std::pair{install.SysopBasePath(), "sysop base"}}) {
      std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, path);
      EXPECT_TRUE(disk.empty()) << what << ":\n" << reliability::JoinLines(disk);
    }

    // The next round starts as this one did: the installation made anew.
    if (round + 1 < rounds) {
      for (const std::string& name : testkit::ListHostDir(dir.path())) {
        std::filesystem::remove_all(dir / name);
      }
      install = Installation(dir.path(), letter, letter, bases_exist);
      testkit::WriteHostFile(dir / "rvquil.log", "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PostingConcurrency,
                         ::testing::Combine(::testing::ValuesIn(reliability::kFormatLetters),
                                            ::testing::Bool()),
                         [](const auto& row) {
                           return reliability::FormatName(std::get<0>(row.param)) +
                                  (std::get<1>(row.param) ? "BasesThere" : "BasesCreated");
                         });

// *.MSG bases take no lock: a save that another node raced goes on to the
// next number, so that sixteen nodes posting at once post every report.
class MsgPostingConcurrency : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { msgbase::RegisterAllFormats(); }
};

TEST_P(MsgPostingConcurrency, SixteenNodesPostEveryReport) {
  const bool bases_exist = GetParam();
  const int nodes = 16;
  testkit::TempDir dir;
  Installation install(dir.path(), 'F', 'F', bases_exist);
  testkit::WriteHostFile(dir / "rvquil.log", "");
  std::vector<std::string> receipts, charges;
  std::vector<reliability::Launch> launches = ReportsAndRuns(install, nodes, 0, receipts, charges);
  std::vector<int> statuses = reliability::RunTogether(launches);
  for (size_t i = 0; i < launches.size(); ++i) {
    EXPECT_EQ(statuses[i], 0) << testkit::ReadHostFile(launches[i].output_file);
  }

  reliability::BaseReading users = reliability::ReadWholeBase('F', install.UserBasePath());
  reliability::BaseReading sysop = reliability::ReadWholeBase('F', install.SysopBasePath());
  ASSERT_TRUE(users.ok()) << reliability::JoinLines(users.errors);
  ASSERT_TRUE(sysop.ok()) << reliability::JoinLines(sysop.errors);
  int posted = 0, backups = 0;
  for (size_t i = 0; i < receipts.size(); ++i) {
    for (bool receipt : {true, false}) {
      const std::string name = (receipt ? "RECEIPT." : "LASTCHG.") + std::to_string(i + 1);
      const std::string& bytes = receipt ? receipts[i] : charges[i];
      reliability::ReportFate fate =
          reliability::FateOf(install.door(), name, bytes, receipt ? users : sysop);
      EXPECT_EQ(fate.messages, 1) << name;
      posted += fate.messages == 1 && !fate.under_own_name && fate.under_backup == 0;
      backups += fate.under_backup;
    }
  }
  EXPECT_EQ(posted, 2 * nodes);
  EXPECT_EQ(users.messages.size() + sysop.messages.size(), static_cast<size_t>(2 * nodes));
  for (const std::string& path : {install.UserBasePath(), install.SysopBasePath()}) {
    std::vector<std::string> disk = reliability::CheckBaseOnDisk('F', path);
    EXPECT_TRUE(disk.empty()) << path << ":\n" << reliability::JoinLines(disk);
  }
  std::cout << "[ posted   ] " << nodes << " nodes: " << posted << " of " << 2 * nodes
            << " reports posted, " << backups << " kept under backup names\n";
}

INSTANTIATE_TEST_SUITE_P(Fido, MsgPostingConcurrency, ::testing::Bool(), [](const auto& row) {
  return row.param ? std::string("BasesThere") : std::string("BasesCreated");
});

}  // namespace

}  // namespace rvquil_test
