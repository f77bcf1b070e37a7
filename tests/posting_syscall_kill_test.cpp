// Posting runs of the real rvquil killed at exact points: strace kills the
// run on entry to one system call, for every call name a posting run makes
// and every invocation of it in turn (the first openat, the second, ...,
// the first renameat2, ...), each kill followed by a normal run of the same
// node. After that normal run each report must be one message and no file,
// or no message and one file under a backup name with the interrupted-run
// line in the log: never two messages, never a message and a file that a
// later run or the sysop would post again, never nothing. Every message in
// the bases is a report's whole text.
//
// The kill points come from a run counted beforehand on the same start
// (empty bases, both reports), so they are the calls the run really makes,
// start-up included. Under `make test` each call name is killed at up to
// kSampledInvocations of its invocations spread over the run (all of them
// for the names a posting run itself uses on files); `make stress` kills at
// every invocation of every name, and again on a file system without the
// rename that never replaces (renameat2 answers EINVAL, so link and unlink
// take its place). The closing pause of every run is skipped by strace
// (clock_nanosleep returns at once), which changes nothing else in a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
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

constexpr int kNode = 1;
// The calls a posting run makes on its own files: every invocation of
// these is a kill point under `make test` too.
const std::set<std::string> kFileCalls = {
    "openat", "open",       "close",      "read",   "pread64", "write",          "pwrite64",
    "lseek",  "fcntl",      "ftruncate",  "unlink", "link",    "renameat2",      "rename",
    "mkdir",  "getdents64", "newfstatat", "fstat",  "statx",   "clock_nanosleep"};
constexpr int kSampledInvocations = 6;
// The text of the line a run writes when it keeps a report it cannot tell
// was posted by a run that died.
const char kInterruptedLine[] = "Interrupted run may have posted ";

struct KillPoint {
  std::string call;
  int at = 0;
  std::string Name() const { return call + "#" + std::to_string(at); }
};

// What became of one report after the kill and the normal run.

struct Tally {
  int points = 0, killed = 0, ended = 0;
  std::map<Settled, int> receipt, charge;
  std::vector<std::string> duplicated, lost, kept;  // kill points, for the note
};

// One installation that runs kill points one after the other.
class Lane {
 public:
  Lane(const std::string& dir, char letter, bool no_rename_noreplace)
      : install_(dir, letter, letter, true), no_rename_noreplace_(no_rename_noreplace) {
    receipt_ = reliability::ReceiptReport("Caller One", "kill point");
    charge_ = reliability::LastChargeReport("kill point");
  }

  Installation& install() { return install_; }
  bool busy() const { return pid_ > 0; }

  // Empty bases, both reports, no log: the start every kill point has.
  void Reset() {
    for (const char* sub : {"door", "mail/users", "mail/sysop"}) {
      for (const std::string& name : testkit::ListHostDir(install_.dir() + "/" + sub)) {
        fs::remove_all(install_.dir() + "/" + sub + "/" + name);
      }
    }
    fs::remove(testkit::FindHostFile(install_.dir(), "RVQUIL.LOG"));
    install_.CreateBases();
    install_.WriteReport("RECEIPT." + std::to_string(kNode), receipt_);
    install_.WriteReport("LASTCHG." + std::to_string(kNode), charge_);
  }

  reliability::StraceOptions Options() const {
    reliability::StraceOptions o;
    if (no_rename_noreplace_) o.failing_calls.push_back({"renameat2", "EINVAL"});
    return o;
  }

  reliability::Launch PostingRun(const std::string& output) const {
    return install_.PostLaunch(kNode, output);
  }

  // The calls of a run left alone, by name.
  std::map<std::string, int> CountCalls() {
    Reset();
    reliability::StraceOptions o = Options();
    o.count_file = install_.dir() + "/counts.txt";
    int status = reliability::WaitProgram(
        reliability::StartProgram(reliability::UnderStrace(PostingRun("out.txt"), o)));
    EXPECT_EQ(status, 0) << testkit::ReadHostFile(install_.dir() + "/out.txt");
    return reliability::ReadCallCounts(o.count_file);
  }

  void StartKilled(const KillPoint& point) {
    Reset();
    point_ = point;
    follow_up_ = false;
    reliability::StraceOptions o = Options();
    o.kill_call = point.call;
    o.kill_at = point.at;
    pid_ = reliability::StartProgram(reliability::UnderStrace(PostingRun("killed.txt"), o));
    started_us_ = reliability::NowMicros();
  }

  // Called while busy: starts the normal run once the killed one is over,
  // and judges once that one is over too.
  void Step(Tally& tally) {
    int status = 0;
    if (reliability::NowMicros() - started_us_ > 120 * 1000000ll) {
      ADD_FAILURE() << point_.Name() << ": a run still going after 120 s";
      status = reliability::KillProgram(pid_);
    } else if (!reliability::ProgramEnded(pid_, status)) {
      return;
    }
    if (!follow_up_) {
      std::string out = testkit::ReadHostFile(install_.dir() + "/killed.txt");
      EXPECT_EQ(reliability::SanitizerReport(out), "") << point_.Name();
      ++(status == 128 + 9 ? tally.killed : tally.ended);
      follow_up_ = true;
      pid_ = reliability::StartProgram(reliability::UnderStrace(PostingRun("out.txt"), Options()));
      started_us_ = reliability::NowMicros();
      return;
    }
    pid_ = -1;
    Judge(status, tally);
  }

 private:
  void Judge(int status, Tally& tally) {
    SCOPED_TRACE("killed at " + point_.Name());
    std::string out = testkit::ReadHostFile(install_.dir() + "/out.txt");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(reliability::SanitizerReport(out), "");
    const std::string log =
        testkit::ReadHostFile(testkit::FindHostFile(install_.dir(), "RVQUIL.LOG"));
    ++tally.points;
    for (bool receipt : {true, false}) {
      const std::string name = (receipt ? "RECEIPT." : "LASTCHG.") + std::to_string(kNode);
      const std::string path = receipt ? install_.UserBasePath() : install_.SysopBasePath();
      const char base_letter = receipt ? install_.user_letter() : install_.sysop_letter();
      reliability::BaseReading base = reliability::ReadWholeBase(base_letter, path);
      ASSERT_TRUE(base.ok()) << name << ": the base cannot be read: " << base.open_status << "\n"
                             << reliability::JoinLines(base.errors);
      std::vector<std::string> disk = reliability::CheckBaseOnDisk(base_letter, path, {true, true});
      EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
      reliability::ReportFate fate =
          reliability::FateOf(install_.door(), name, receipt ? receipt_ : charge_, base);
      EXPECT_EQ(base.messages.size(), static_cast<size_t>(fate.messages))
          << name << ": a message in the base that is no report's whole text";
      const Settled f = reliability::SettledFate(fate);
      if (f == Settled::kDuplicated) {
        tally.duplicated.push_back(point_.Name() + " " + name);
        ADD_FAILURE() << name << " posted " << fate.messages << " times, " << fate.files()
                      << " files left\n"
                      << log;
      } else if (f == Settled::kLost) {
        tally.lost.push_back(point_.Name() + " " + name);
        ADD_FAILURE() << name << " is lost: no message, no file\n" << log;
      } else if (f == Settled::kKept) {
        tally.kept.push_back(point_.Name() + " " + name);
        EXPECT_EQ(fate.under_backup, 1) << name << " not under one backup name\n" << log;
        EXPECT_EQ(fate.files(), 1) << name << " under more than one name\n" << log;
        EXPECT_NE(log.find(kInterruptedLine + name), std::string::npos)
            << name << " kept without the interrupted-run line\n"
            << log;
      }
      ++(receipt ? tally.receipt : tally.charge)[f];
    }
  }

  Installation install_;
  bool no_rename_noreplace_;
  std::string receipt_, charge_;
  KillPoint point_;
  bool follow_up_ = false;
  int pid_ = -1;
  int64_t started_us_ = 0;
};

// The kill points of a run with these call counts: every invocation under
// `make stress`; under `make test` every invocation of the file calls and
// up to kSampledInvocations of the others, the first and last among them.
std::vector<KillPoint> KillPoints(const std::map<std::string, int>& counts) {
  std::vector<KillPoint> points;
  for (const auto& [call, count] : counts) {
    if (call == "exit_group" || call == "execve") continue;  // before or after the run itself
    if (reliability::StressRun() || kFileCalls.count(call) || count <= kSampledInvocations) {
      for (int n = 1; n <= count; ++n) points.push_back({call, n});
      continue;
    }
    std::set<int> chosen;
    for (int i = 0; i < kSampledInvocations; ++i) {
      chosen.insert(1 + i * (count - 1) / (kSampledInvocations - 1));
    }
    for (int n : chosen) points.push_back({call, n});
  }
  return points;
}

class PostingSyscallKillStress : public ::testing::TestWithParam<std::tuple<char, bool>> {
 protected:
  void SetUp() override { msgbase::RegisterAllFormats(); }
};

TEST_P(PostingSyscallKillStress, EveryCallOfAPostingRunKilledInTurn) {
  const auto [letter, no_rename_noreplace] = GetParam();
  if (no_rename_noreplace && !reliability::StressRun()) {
    GTEST_SKIP() << "the sweep without the rename that never replaces runs in make stress";
  }
  ASSERT_FALSE(reliability::StraceProgram().empty())
      << "strace is needed for these tests (Debian package strace)";
  const int lanes = reliability::Scaled(4, 6);
  testkit::TempDir dir;
  std::vector<std::unique_ptr<Lane>> lane;
  for (int i = 0; i < lanes; ++i) {
    fs::create_directories(dir / ("lane" + std::to_string(i)));
    lane.push_back(
        std::make_unique<Lane>(dir / ("lane" + std::to_string(i)), letter, no_rename_noreplace));
  }
  const std::map<std::string, int> counts = lane[0]->CountCalls();
  ASSERT_FALSE(counts.empty()) << "strace counted no calls";
  ASSERT_GT(counts.count("openat"), 0u);
  const std::vector<KillPoint> points = KillPoints(counts);

  Tally tally;
  size_t next = 0;
  for (;;) {
    bool any = false;
    for (auto& l : lane) {
      if (!l->busy() && next < points.size()) l->StartKilled(points[next++]);
      if (!l->busy()) continue;
      any = true;
      l->Step(tally);
      if (HasFatalFailure()) return;
    }
    if (!any) break;
    reliability::SleepMicros(500);
  }

  int invocations = 0;
  for (const auto& [call, count] : counts) invocations += count;
  auto listed = [](const std::vector<std::string>& v) {
    std::string s;
    for (size_t i = 0; i < v.size() && i < 40; ++i) s += (i ? ", " : "") + v[i];
    return s.empty() ? std::string("none") : s;
  };
  std::printf(
      "[ syscalls ] %s%s: %zu call names, %d invocations in a run; %d kill points, %d killed, "
      "%d ended first\n"
      "[ syscalls ] receipts: %s\n[ syscalls ] summaries: %s\n"
      "[ syscalls ] duplicated at: %s\n[ syscalls ] lost at: %s\n[ syscalls ] kept at: %s\n",
      reliability::FormatName(letter).c_str(), no_rename_noreplace ? " (no RENAME_NOREPLACE)" : "",
      counts.size(), invocations, tally.points, tally.killed, tally.ended,
      reliability::DescribeSettled(tally.receipt).c_str(),
      reliability::DescribeSettled(tally.charge).c_str(), listed(tally.duplicated).c_str(),
      listed(tally.lost).c_str(), listed(tally.kept).c_str());
  EXPECT_EQ(static_cast<size_t>(tally.points), points.size());
  RecordProperty("kill_points", tally.points);
  RecordProperty("duplicated", static_cast<int>(tally.duplicated.size()));
}

INSTANTIATE_TEST_SUITE_P(Formats, PostingSyscallKillStress,
                         ::testing::Combine(::testing::ValuesIn(reliability::kFormatLetters),
                                            ::testing::Bool()),
                         [](const auto& row) {
                           return reliability::FormatName(std::get<0>(row.param)) +
                                  (std::get<1>(row.param) ? "LinkAndUnlink" : "");
                         });

}  // namespace

}  // namespace rvquil_test
