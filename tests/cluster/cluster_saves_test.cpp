// Eight writers, four on each machine, saving 200 messages each into one
// base on the shared volume at the same time: every save answers 0, every
// message is there once with its exact text, as each machine reads the base,
// and the base is sound. Half the writers keep the base open, half open it
// per message. The lock retries are those of a single machine: what the
// writers answer is printed, so that a refusal shows with its figures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/cluster/cluster_machines.h"
#include "tests/reliability/savers.h"
#include "tests/testkit/temp_dir.h"

namespace cluster {

namespace {

using cluster::ClusterTest;

class ClusterSaves : public ClusterTest, public ::testing::WithParamInterface<char> {};

TEST_P(ClusterSaves, EightWritersOnTwoMachinesAllSave) {
  const char letter = GetParam();
  const int per_machine = 4, count = 200;
  ASSERT_NO_FATAL_FAILURE(CreateSharedBase(letter));
  std::vector<reliability::Launch> launches;
  for (int p = 0; p < cluster::kMachines * per_machine; ++p) {
    launches.push_back(Saver(letter, p / per_machine, p, count, p % 2 == 0));
  }
  const int64_t start = reliability::NowMicros();
  std::vector<int> statuses = reliability::RunTogether(launches, 600);
  const double seconds = static_cast<double>(reliability::NowMicros() - start) / 1e6;

  std::map<int, reliability::SaverAnswers> answers;
  for (size_t at = 0; at < launches.size(); ++at) {
    const int p = static_cast<int>(at), machine = p / per_machine;
    const std::string out = testkit::ReadHostFile(launches[at].output_file);
    EXPECT_EQ(statuses[at], 0) << "writer " << p << ": " << out;
    EXPECT_EQ(reliability::SanitizerReport(out), "") << "writer " << p;
    answers[p] = reliability::ReadSaverAnswers(ResultsOf(machine, p));
    EXPECT_EQ(answers[p].answered.size(), static_cast<size_t>(count)) << "writer " << p;
  }
  const reliability::SaveJudgement judged = JudgeSharedBase(letter, answers);
  const int total = static_cast<int>(launches.size()) * count;
  EXPECT_EQ(judged.saved, total) << "refused: " << reliability::DescribeRefusals(judged.refused);
  // Nothing but what the writers were given is left on the local disks.
  for (int m = 0; m < cluster::kMachines; ++m) {
    for (const std::string& name : testkit::ListHostDir(Local(m))) {
      EXPECT_TRUE(name.rfind("results-", 0) == 0 || name.rfind("saver-", 0) == 0)
          << "left behind on machine " << cluster::MachineName(m) << ": " << name;
    }
  }
  std::printf(
      "[ saves    ] %s: %d writers x %d saves over two mounts in %.1f s: %d answered 0, "
      "refused: %s\n",
      reliability::FormatName(letter).c_str(), static_cast<int>(launches.size()), count, seconds,
      judged.saved, reliability::DescribeRefusals(judged.refused).c_str());
}

INSTANTIATE_TEST_SUITE_P(Formats, ClusterSaves, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

}  // namespace

}  // namespace cluster
