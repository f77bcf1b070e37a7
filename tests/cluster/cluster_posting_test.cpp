// Posting runs of the real rvquil for eight nodes at the same moment, four
// on each machine, each machine with its own program directory, log and
// door on local disk, all posting into one user base and one sysop base on
// the shared volume: all 16 reports are posted once, with their exact text,
// as each machine reads the bases, and the bases are sound. Once with the
// bases in place, once with the runs of both machines finding them missing
// and creating them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/cluster/cluster_machines.h"
#include "tests/reliability/installation.h"
#include "tests/testkit/temp_dir.h"

namespace cluster {

namespace {

using cluster::ClusterTest;
using reliability::Installation;

class ClusterPosting : public ClusterTest,
                       public ::testing::WithParamInterface<std::tuple<char, bool>> {};

// What one node's run is given: its machine and its two reports.
struct NodeRun {
  int node = 0;
  const Installation* install = nullptr;
  std::string receipt, charge;
};

TEST_P(ClusterPosting, EightNodesOnTwoMachinesPostEveryReportOnce) {
  const auto [letter, bases_exist] = GetParam();
  const int per_machine = 4;
  std::vector<std::unique_ptr<Installation>> machine;
  for (int m = 0; m < cluster::kMachines; ++m) {
    // Machine A makes the bases when they are to be there; B finds them.
    machine.push_back(std::make_unique<Installation>(
        Local(m), letter, letter, bases_exist && m == 0, true, shared_.On(m) + "/mail"));
    // Each installation has run before: its log is there.
    testkit::WriteHostFile(Local(m) + "/rvquil.log", "");
  }

  std::vector<NodeRun> runs;
  std::vector<reliability::Launch> launches;
  for (const auto& install : machine) {
    for (int k = 0; k < per_machine; ++k) {
      NodeRun r;
      r.node = static_cast<int>(runs.size()) + 1;
      r.install = install.get();
      const std::string tag = "node " + std::to_string(r.node);
      r.receipt = reliability::ReceiptReport("Caller " + std::to_string(r.node), tag);
      r.charge = reliability::LastChargeReport(tag);
      install->WriteReport("RECEIPT." + std::to_string(r.node), r.receipt);
      install->WriteReport("LASTCHG." + std::to_string(r.node), r.charge);
      launches.push_back(install->PostLaunch(r.node, "out-" + std::to_string(r.node) + ".txt"));
      runs.push_back(r);
    }
  }
  std::vector<int> statuses = reliability::RunTogether(launches, 300);
  for (size_t at = 0; at < launches.size(); ++at) {
    const std::string out = testkit::ReadHostFile(launches[at].output_file);
    EXPECT_EQ(statuses[at], 0) << "node " << runs[at].node << ": " << out;
    EXPECT_EQ(reliability::SanitizerReport(out), "") << "node " << runs[at].node;
  }

  const int reports = 2 * static_cast<int>(runs.size());
  for (int reader = 0; reader < cluster::kMachines; ++reader) {
    SCOPED_TRACE("read through machine " + cluster::MachineName(reader));
    const Installation& through = *machine[static_cast<size_t>(reader)];
    reliability::BaseReading users = reliability::ReadWholeBase(letter, through.UserBasePath());
    reliability::BaseReading sysop = reliability::ReadWholeBase(letter, through.SysopBasePath());
    ASSERT_TRUE(users.ok()) << users.open_status << "\n" << reliability::JoinLines(users.errors);
    ASSERT_TRUE(sysop.ok()) << sysop.open_status << "\n" << reliability::JoinLines(sysop.errors);
    int posted = 0;
    for (const NodeRun& r : runs) {
      for (bool receipt : {true, false}) {
        const std::string name = (receipt ? "RECEIPT." : "LASTCHG.") + std::to_string(r.node);
        reliability::ReportFate fate = reliability::FateOf(
            r.install->door(), name, receipt ? r.receipt : r.charge, receipt ? users : sysop);
        EXPECT_EQ(fate.messages, 1) << name << " is posted " << fate.messages << " times";
        EXPECT_EQ(fate.files(), 0) << name << " is still in the door (" << fate.under_backup
                                   << " backups, " << fate.under_claim << " claims)";
        posted += fate.messages == 1;
      }
    }
    EXPECT_EQ(posted, reports);
    EXPECT_EQ(users.messages.size() + sysop.messages.size(), static_cast<size_t>(reports))
        << "messages that belong to no report";
    for (const std::string& path : {through.UserBasePath(), through.SysopBasePath()}) {
      std::vector<std::string> structure = cluster::StructureFindings(letter, path);
      EXPECT_TRUE(structure.empty()) << path << ":\n" << reliability::JoinLines(structure);
    }
    if (reader == 0) {
      std::printf("[ posting  ] %s, bases %s: %d of %d reports posted once\n",
                  reliability::FormatName(letter).c_str(), bases_exist ? "there" : "created",
                  posted, reports);
    }
  }
}

std::string ParamName(const ::testing::TestParamInfo<std::tuple<char, bool>>& info) {
  return reliability::FormatName(std::get<0>(info.param)) +
         (std::get<1>(info.param) ? "BasesThere" : "BasesCreated");
}

INSTANTIATE_TEST_SUITE_P(Formats, ClusterPosting,
                         ::testing::Combine(::testing::ValuesIn(reliability::kFormatLetters),
                                            ::testing::Bool()),
                         ParamName);

}  // namespace

}  // namespace cluster
