// Writers on machine A killed with SIGKILL at random moments, four at a
// time, while four writers on machine B save on into the same base on the
// shared volume. Afterwards, as each machine reads the base: every save that
// answered 0 is there once with its exact text, none that answered otherwise
// is there, the one a killed writer had in hand is there at most once and
// whole (nothing half visible), and the base is sound, its counters and
// chains allowed to lag behind as after any kill. Then one more writer on
// each machine saves, left alone: every save answers 0 and the base holds.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/cluster/cluster_machines.h"
#include "tests/reliability/savers.h"
#include "tests/testkit/temp_dir.h"

namespace cluster {

namespace {

using cluster::ClusterTest;

class ClusterKill : public ClusterTest, public ::testing::WithParamInterface<char> {};

struct Lane {
  int pid = -1, killer = -1, writer = -1;
};

TEST_P(ClusterKill, WritersKilledOnOneMachineLoseNothing) {
  const char letter = GetParam();
  const int a = 0, b = 1, lanes = 4, kills_wanted = 24;
  // B's writers save 40 each; the kills go on until they are done and at
  // least 24 have landed.
  const int steady_count = 40, killed_count = 1000;
  const int64_t limit_us = int64_t{240} * 1000000;
  ASSERT_NO_FATAL_FAILURE(CreateSharedBase(letter));
  std::mt19937_64 random(20261224u + static_cast<unsigned>(letter));
  // Up to about the time a writer needs for its first few dozen saves there.
  std::uniform_int_distribution<int64_t> moment(20000, 2500000);

  // Writers 0-3 write on, on machine B; writers from 10 up are killed on A.
  std::map<int, int> steady;  // writer -> process id
  for (int p = 0; p < lanes; ++p) {
    steady[p] = reliability::StartProgram(Saver(letter, b, p, steady_count, p % 2 == 0));
    ASSERT_GT(steady[p], 0);
  }
  std::map<int, int> steady_status;  // writer -> exit status
  std::vector<Lane> lane(lanes);
  std::map<int, bool> killed;  // writer -> killed before it ended
  int next_writer = 10, kills = 0;
  const int64_t start = reliability::NowMicros();
  bool over_time = false;
  for (;;) {
    for (int p = 0; p < lanes; ++p) {
      int status = 0;
      if (!steady_status.count(p) && reliability::ProgramEnded(steady[p], status)) {
        steady_status[p] = status;
      }
    }
    over_time = reliability::NowMicros() - start > limit_us;
    const bool more = !over_time && (kills < kills_wanted || steady_status.size() < steady.size());
    bool busy = false;
    for (Lane& l : lane) {
      if (l.pid > 0 && reliability::ProgramEndedUnreaped(l.pid)) {
        reliability::CancelKill(l.killer);
        const bool was_killed = reliability::WaitProgram(l.pid) == 128 + 9;
        killed[l.writer] = was_killed;
        kills += was_killed;
        l.pid = -1;
      }
      if (l.pid < 0 && more) {
        l.writer = next_writer++;
        // Half keep the base open, half open it per message.
        l.pid =
            reliability::StartProgram(Saver(letter, a, l.writer, killed_count, l.writer % 2 == 0));
        ASSERT_GT(l.pid, 0);
        l.killer = reliability::KillAfter(l.pid, moment(random));
      }
      busy = busy || l.pid > 0;
    }
    if (!busy && !more) break;
    reliability::SleepMicros(2000);
  }
  for (int p = 0; p < lanes; ++p) {
    if (!steady_status.count(p)) steady_status[p] = reliability::KillProgram(steady[p]);
  }
  const double seconds = static_cast<double>(reliability::NowMicros() - start) / 1e6;
  EXPECT_FALSE(over_time) << "the writers were stopped after " << seconds << " s";
  EXPECT_GE(kills, kills_wanted);

  std::map<int, reliability::SaverAnswers> answers;
  for (int p = 0; p < lanes; ++p) {
    EXPECT_EQ(steady_status[p], 0) << "writer " << p << " on machine B";
    answers[p] = reliability::ReadSaverAnswers(ResultsOf(b, p));
    EXPECT_EQ(answers[p].answered.size(), static_cast<size_t>(steady_count)) << "writer " << p;
  }
  for (const auto& [writer, was_killed] : killed) {
    answers[writer] = reliability::ReadSaverAnswers(ResultsOf(a, writer));
    // The message after the last noted answer was in hand when the kill came.
    if (was_killed) answers[writer].in_flight = static_cast<int>(answers[writer].answered.size());
  }
  // Counters and chains may lag behind after a kill.
  reliability::SaveJudgement judged = JudgeSharedBase(letter, answers, {true, true});
  int steady_refused = 0;
  for (int p = 0; p < lanes; ++p) {
    for (const auto& [i, status] : answers[p].answered) steady_refused += status != 0;
  }
  std::printf(
      "[ kills    ] %s: %d writers killed on machine A (%d ended first) in %.1f s, while 4 x %d "
      "saves on B (%d refused); %d answered 0 in all, %d in-flight saves found whole; "
      "refused: %s\n",
      reliability::FormatName(letter).c_str(), kills, static_cast<int>(killed.size()) - kills,
      seconds, steady_count, steady_refused, judged.saved, judged.in_flight_saved,
      reliability::DescribeRefusals(judged.refused).c_str());

  // Left alone after the kills, a writer on each machine saves every time.
  std::vector<reliability::Launch> last = {Saver(letter, a, next_writer, 5, true),
                                           Saver(letter, b, next_writer + 1, 5, false)};
  std::vector<int> statuses = reliability::RunTogether(last, 120);
  for (int m = 0; m < cluster::kMachines; ++m) {
    const int writer = next_writer + m;
    EXPECT_EQ(statuses[static_cast<size_t>(m)], 0) << "writer " << writer;
    answers[writer] = reliability::ReadSaverAnswers(ResultsOf(m, writer));
    for (const auto& [i, status] : answers[writer].answered) {
      EXPECT_EQ(status, 0) << "writer " << writer << " message " << i;
    }
  }
  // As after the killed posting runs: JAM's counters may still lag.
  JudgeSharedBase(letter, answers, {true, letter == 'J'});
}

INSTANTIATE_TEST_SUITE_P(Formats, ClusterKill, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

}  // namespace

}  // namespace cluster
