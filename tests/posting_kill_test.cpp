// Posting runs of the real rvquil killed with SIGKILL at random moments,
// many lanes at once, each lane an installation of its own whose bases
// carry the scars of every kill into its next runs. After each kill: the
// bases are readable; each report is a message at most once, or a file
// under its own, a claim or a backup name, never neither; every message in
// a base is the whole text of a report (none half visible). What the kill
// left is counted: the report untouched, claimed, posted, posted with its
// claim still there (killed between the save and erasing the claim), or
// under a backup name. Then a normal run of the same node, left alone, must
// settle it: each report one message and no file, or no message and one
// backup with the interrupted-run line. Compose files left by a kill are
// allowed, and so are counters and frame chains that lag behind the index
// after one; what readers go by (index, headers, texts) must be whole. Half
// of the lanes start without bases, so that kills also land in their
// creation. At the end every lane posts once more, unkilled, and must get
// both through. The normal runs go under strace, which skips their closing
// pause and changes nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"
#include "tests/reliability/scale.h"
#include "tests/reliability/strace_runs.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

namespace fs = std::filesystem;
using reliability::Installation;
using reliability::Settled;

// What became of one report after a killed run.
enum class Outcome { kUntouched, kClaimed, kPosted, kBoth, kBackup };
// ... and after the normal run that followed it.

constexpr char kInterruptedLine[] = "Interrupted run may have posted ";

struct Tally {
  int kills = 0;        // runs killed before they ended by themselves
  int ended = 0;        // runs that ended before their kill
  int inside_save = 0;  // reports not posted whose base had grown: killed mid-save
  std::map<Outcome, int> receipt, charge;
  std::map<Settled, int> settled_receipt, settled_charge;
  int64_t span_us = 0;  // sum over the runs of the time they post in
};

class Lane {
 public:
  Lane(const std::string& dir, char letter, bool bases, size_t index)
      : install_(dir, letter, letter, bases), index_(index) {}

  Installation& install() { return install_; }
  size_t index() const { return index_; }

  // Bytes in a base's directory, compose files included.
  static uintmax_t BytesIn(const std::string& dir) {
    uintmax_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (entry.is_regular_file(ec)) total += entry.file_size(ec);
    }
    return total;
  }

  // Writes this round's reports and starts the run.
  void Start() {
    bytes_before_[0] = BytesIn(install_.dir() + "/mail/users");
    bytes_before_[1] = BytesIn(install_.dir() + "/mail/sysop");
    ++round_;
    std::string tag = "lane " + std::to_string(index_) + " round " + std::to_string(round_);
    receipt_ = reliability::ReceiptReport("Caller " + std::to_string(round_), tag);
    charge_ = reliability::LastChargeReport(tag);
    install_.WriteReport(ReceiptName(), receipt_);
    install_.WriteReport(ChargeName(), charge_);
    texts_.insert(reliability::PostedText(reliability::ReportLines(receipt_)));
    texts_.insert(reliability::PostedText(reliability::ReportLines(charge_)));
    pid_ = reliability::StartProgram(Run());
    started_us_ = reliability::NowMicros();
    following_ = false;
  }

  // The normal run of the same node after a kill.
  void StartFollowUp() {
    pid_ = reliability::StartProgram(reliability::UnderStrace(Run(), {}));
    following_ = true;
  }

  int pid() const { return pid_; }
  bool following() const { return following_; }
  int64_t started_us() const { return started_us_; }
  std::string ReceiptName() const { return "RECEIPT." + std::to_string(round_); }
  std::string ChargeName() const { return "LASTCHG." + std::to_string(round_); }
  bool ReportsGone() const {
    return testkit::FindHostFile(install_.door(), ReceiptName()).empty() &&
           testkit::FindHostFile(install_.door(), ChargeName()).empty();
  }

  // Judges the lane after its run ended or was killed (status), and adds
  // the outcomes to the tally. A run that ended by itself must have posted
  // both; the door is cleared for the next round then.
  void Judge(int status, bool killed, Tally& tally) {
    SCOPED_TRACE("lane " + std::to_string(index_) + " round " + std::to_string(round_) +
                 (killed ? " (killed)" : " (ended)"));
    std::string out = testkit::ReadHostFile(install_.dir() + "/out.txt");
    EXPECT_EQ(reliability::SanitizerReport(out), "");
    if (!killed) {
      EXPECT_EQ(status, 0) << out;
    }
    for (bool receipt : {true, false}) {
      reliability::ReportFate fate;
      Fate(receipt, fate);
      if (::testing::Test::HasFatalFailure()) return;
      const std::string name = receipt ? ReceiptName() : ChargeName();
      EXPECT_TRUE(fate.kept()) << name << " is lost: no message, no report";
      EXPECT_LE(fate.messages, 1) << name;
      EXPECT_LE(fate.files(), 1) << name << " is there twice";
      Outcome outcome = Outcome::kPosted;
      if (fate.messages == 0) {
        outcome = fate.under_own_name ? Outcome::kUntouched
                                      : (fate.under_claim ? Outcome::kClaimed : Outcome::kBackup);
      } else if (fate.files() > 0) {
        outcome = Outcome::kBoth;
      }
      if (!killed) {
        EXPECT_EQ(outcome, Outcome::kPosted) << name << " was not posted by a run left alone\n"
                                             << out;
      } else {
        ++(receipt ? tally.receipt : tally.charge)[outcome];
        const std::string sub = install_.dir() + (receipt ? "/mail/users" : "/mail/sysop");
        if (outcome != Outcome::kPosted && outcome != Outcome::kBoth &&
            BytesIn(sub) > bytes_before_[receipt ? 0 : 1]) {
          ++tally.inside_save;
        }
      }
    }
    pid_ = -1;
    if (!killed) ClearDoor();
  }

  // Judges the lane after the normal run that followed a kill: each report
  // posted once and gone, or kept under one backup name with the
  // interrupted-run line.
  void JudgeFollowUp(int status, Tally& tally) {
    SCOPED_TRACE("lane " + std::to_string(index_) + " round " + std::to_string(round_) +
                 " (the run after the kill)");
    std::string out = testkit::ReadHostFile(install_.dir() + "/out.txt");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(reliability::SanitizerReport(out), "");
    const std::string log =
        testkit::ReadHostFile(testkit::FindHostFile(install_.dir(), "RVQUIL.LOG"));
    for (bool receipt : {true, false}) {
      reliability::ReportFate fate;
      Fate(receipt, fate);
      if (::testing::Test::HasFatalFailure()) return;
      const std::string name = receipt ? ReceiptName() : ChargeName();
      const Settled settled = reliability::SettledFate(fate);
      if (settled == Settled::kDuplicated) {
        ADD_FAILURE() << name << " posted " << fate.messages << " times, " << fate.files()
                      << " files left";
      } else if (settled == Settled::kLost) {
        ADD_FAILURE() << name << " is lost";
      } else if (settled == Settled::kKept) {
        EXPECT_EQ(fate.under_backup, 1) << name << " is not under one backup name";
        EXPECT_EQ(fate.files(), 1) << name;
        EXPECT_NE(log.find(kInterruptedLine + name), std::string::npos)
            << name << " kept without the interrupted-run line";
      }
      ++(receipt ? tally.settled_receipt : tally.settled_charge)[settled];
    }
    pid_ = -1;
    ClearDoor();
  }

 private:
  reliability::Launch Run() const { return install_.PostLaunch(round_); }

  // What became of this round's report; the base checked on the way.
  void Fate(bool receipt, reliability::ReportFate& fate) {
    const char letter = receipt ? install_.user_letter() : install_.sysop_letter();
    const std::string path = receipt ? install_.UserBasePath() : install_.SysopBasePath();
    reliability::BaseReading base = reliability::ReadWholeBase(letter, path);
    const std::string name = receipt ? ReceiptName() : ChargeName();
    // A base the killed run had not created yet is no base at all.
    const bool no_base = base.open_status != 0 && !seen_base_[receipt];
    if (!no_base) {
      ASSERT_TRUE(base.ok()) << name << ": the base cannot be read: " << base.open_status << "\n"
                             << reliability::JoinLines(base.errors);
      seen_base_[receipt] = true;
      std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, path, {true, true});
      EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
    }
    std::set<std::string> seen;
    for (const reliability::StoredMessage& m : base.messages) {
      EXPECT_TRUE(texts_.count(m.text)) << "message " << m.number << " is no report's whole text:\n"
                                        << m.text;
      EXPECT_TRUE(seen.insert(m.text).second) << "message " << m.number << " is there twice";
    }
    fate = reliability::FateOf(install_.door(), name, receipt ? receipt_ : charge_, base);
  }

  void ClearDoor() {
    for (const std::string& name : testkit::ListHostDir(install_.door())) {
      fs::remove(install_.door() + "/" + name);
    }
  }

 private:
  Installation install_;
  size_t index_;
  int round_ = 0;
  int pid_ = -1;
  bool following_ = false;
  int64_t started_us_ = 0;
  std::string receipt_, charge_;
  std::set<std::string> texts_;  // every report text this lane's runs were given
  bool seen_base_[2] = {false, false};
  uintmax_t bytes_before_[2] = {0, 0};
};

class PostingKillStress : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override { msgbase::RegisterAllFormats(); }
};

std::string Describe(const std::map<Outcome, int>& m) {
  auto at = [&](Outcome o) {
    auto it = m.find(o);
    return it == m.end() ? 0 : it->second;
  };
  return std::to_string(at(Outcome::kUntouched)) + " untouched, " +
         std::to_string(at(Outcome::kClaimed)) + " claimed, " +
         std::to_string(at(Outcome::kPosted)) + " posted, " + std::to_string(at(Outcome::kBoth)) +
         " both message and claim, " + std::to_string(at(Outcome::kBackup)) +
         " under a backup name";
}

TEST_P(PostingKillStress, KilledRunsLoseNothing) {
  const char letter = GetParam();
  const size_t lanes = static_cast<size_t>(reliability::Scaled(8, 12));
  const int kills_wanted = reliability::Scaled(100, 1000);
  const size_t per_lane = (static_cast<size_t>(kills_wanted) + lanes - 1) / lanes;
  testkit::TempDir dir;
  std::vector<std::unique_ptr<Lane>> lane;
  for (size_t i = 0; i < lanes; ++i) {
    fs::create_directories(dir / ("lane" + std::to_string(i)));
    lane.push_back(
        std::make_unique<Lane>(dir / ("lane" + std::to_string(i)), letter, i % 2 == 0, i));
  }
  std::mt19937_64 random(20261222u + static_cast<unsigned>(letter));
  Tally tally;
  // First a run of each lane left alone, all at once, timed up to its
  // reports being gone: how long a posting run works, with as many runs
  // about as there will be.
  std::vector<int64_t> active_us(lanes, 0);
  for (auto& l : lane) l->Start();
  for (size_t open = lanes; open > 0;) {
    for (size_t i = 0; i < lanes; ++i) {
      if (active_us[i] != 0) continue;
      int64_t elapsed = reliability::NowMicros() - lane[i]->started_us();
      if (lane[i]->ReportsGone() || elapsed > 60000000) {
        active_us[i] = elapsed;
        --open;
      }
    }
    reliability::SleepMicros(100);
  }
  for (auto& l : lane) l->Judge(reliability::WaitProgram(l->pid()), false, tally);
  if (HasFatalFailure()) return;
  std::sort(active_us.begin(), active_us.end());
  int64_t active = std::max<int64_t>(active_us[lanes / 2], 5000);

  // Then the killed runs, all lanes at once.
  std::vector<size_t> kills(lanes, 0);
  std::vector<int> killer(lanes, -1);
  // Half the kills anywhere in a run, half in its second half, where the
  // reports are read, composed and saved (the first is mostly start-up).
  std::bernoulli_distribution coin(0.5);
  auto delay = [&](std::mt19937_64& r) {
    return coin(r) ? std::uniform_int_distribution<int64_t>(0, active * 11 / 10)(r)
                   : std::uniform_int_distribution<int64_t>(active / 2, active * 21 / 20)(r);
  };
  // A run ends as soon as its reports are done, and how long that takes
  // follows the load of the machine, which other tests share. The kills
  // follow it: a run that ended before its kill shortens the span they are
  // drawn from, a killed one lengthens it a little, so that about four in
  // five runs are killed, spread over the whole of a run.
  auto follow = [&](bool killed) {
    active = killed ? active * 65 / 64 : std::max<int64_t>(active * 15 / 16, 5000);
  };
  size_t rounds_left = per_lane * lanes * 3;  // runs that end by themselves count too
  for (;;) {
    bool busy = false;
    for (size_t i = 0; i < lanes; ++i) {
      Lane& l = *lane[i];
      if (l.pid() < 0) {
        if (kills[i] >= per_lane || rounds_left == 0) continue;
        --rounds_left;
        l.Start();
        killer[i] = reliability::KillAfter(l.pid(), delay(random));
        tally.span_us += active;
      }
      busy = true;
      if (reliability::ProgramEndedUnreaped(l.pid())) {
        if (l.following()) {
          l.JudgeFollowUp(reliability::WaitProgram(l.pid()), tally);
        } else {
          reliability::CancelKill(killer[i]);
          killer[i] = -1;
          int status = reliability::WaitProgram(l.pid());
          const bool killed = status == 128 + 9;
          follow(killed);
          ++(killed ? tally.kills : tally.ended);
          kills[i] += killed;
          l.Judge(status, killed, tally);
          if (killed && !HasFatalFailure()) l.StartFollowUp();
        }
      }
      if (HasFatalFailure()) {
        for (size_t k = 0; k < lanes; ++k) {
          if (lane[k]->pid() > 0) {
            reliability::CancelKill(killer[k]);
            reliability::KillProgram(lane[k]->pid());
          }
        }
        return;
      }
    }
    if (!busy) break;
    reliability::SleepMicros(100);
  }
  EXPECT_GE(tally.kills, kills_wanted) << "runs ended before their kill too often";

  // A run left alone after all the kills gets both reports through, and the
  // bases hold together.
  for (auto& l : lane) l->Start();
  for (auto& l : lane) l->Judge(reliability::WaitProgram(l->pid()), false, tally);
  for (auto& l : lane) {
    for (const std::string& path : {l->install().UserBasePath(), l->install().SysopBasePath()}) {
      std::vector<std::string> disk =
          reliability::CheckBaseOnDisk(letter, path, {true, letter == 'J'});
      EXPECT_TRUE(disk.empty()) << "lane " << l->index() << " " << path << ":\n"
                                << reliability::JoinLines(disk);
    }
  }

  int both = 0;
  for (const auto* m : {&tally.receipt, &tally.charge}) {
    auto it = m->find(Outcome::kBoth);
    both += it == m->end() ? 0 : it->second;
  }
  // Kill moments are spread with a density of 0.5 / 1.1T + 0.5 / 0.55T per
  // unit of time over the second half of a run of T, where the window lies:
  // the share of kills that landed in it, times T / 1.364, is its length.
  const int runs = tally.kills + tally.ended;
  const double mean_ms = runs > 0 ? static_cast<double>(tally.span_us) / 1000.0 / runs : 0;
  const double share = tally.kills ? static_cast<double>(both) / (2 * tally.kills) : 0.0;
  std::printf(
      "[ kills    ] %s: %d runs killed, %d ended first; a run posts in %.1f ms\n"
      "[ kills    ] receipts: %s\n[ kills    ] summaries: %s\n"
      "[ kills    ] killed inside a save (base grown, report not posted): %d\n"
      "[ kills    ] killed between save and erasing the claim: %d of %d reports (%.2f%%), a "
      "window of about %.3f ms per report\n"
      "[ kills    ] after a normal run of the same node: receipts: %s\n"
      "[ kills    ] after a normal run of the same node: summaries: %s\n",
      reliability::FormatName(letter).c_str(), tally.kills, tally.ended, mean_ms,
      Describe(tally.receipt).c_str(), Describe(tally.charge).c_str(), tally.inside_save, both,
      2 * tally.kills, 100.0 * share, share * mean_ms / 1.364,
      reliability::DescribeSettled(tally.settled_receipt).c_str(),
      reliability::DescribeSettled(tally.settled_charge).c_str());
  RecordProperty("kills", tally.kills);
  RecordProperty("killed_between_save_and_erasing_the_claim", both);
}

INSTANTIATE_TEST_SUITE_P(Formats, PostingKillStress,
                         ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

}  // namespace

}  // namespace rvquil_test
