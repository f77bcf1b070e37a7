// powercut_lane: one lane of `make powercut` (run_powercut.sh starts them):
// a file system of its own on a loop device, with one rvquil on it and an
// installation per format and way (a run that creates its bases, one that
// appends to them), and one for setup's save. Each cut: the door's reports
// are written and made durable, the posting runs of all installations start
// at once (headless, as a BBS runs them) and setup answers Yes to "Save
// Changes?"; at a random instant during the runs or up to the window after
// their start the file system goes down without flushing anything; it is
// unmounted and mounted again, the next run of each node runs on it, and
// every installation is judged (posting_site.h, setup_site.h).
//
//   powercut_lane --label ext4 --type ext4 --device /dev/loopN --options commit=1
//                 --mount DIR --scratch DIR --bin BUILD/bin --seed N
//                 --seconds N --window-ms N --results FILE
//
// Stops cutting when the next cut could end past --seconds. Prints a line
// per cut (its instant, for a replay with the same seed) and each fault;
// appends one line per installation to FILE: label|name|key=value ...
// Exit status 0 when no report was lost or doubled and nothing damaged, 1
// when something was, 2 when the lane could not run.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/powercut/file_system.h"
#include "tests/powercut/posting_site.h"
#include "tests/powercut/setup_site.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/program_runs.h"

namespace powercut {

namespace {

namespace fs = std::filesystem;

// A share of the cuts falls inside the runs themselves, the rest anywhere
// in the window after their start, where the disk catches up with memory.
constexpr double kInsideRuns = 0.4;
constexpr int kMaxCuts = 200;  // node numbers stay small
// What one cut costs beyond its instant: the runs after it and the judging.
constexpr int64_t kCutOverheadUs = 15'000'000;

struct Options {
  std::map<std::string, std::string> values;
  std::string Get(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? "" : it->second;
  }
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i];
    if (key.rfind("--", 0) != 0) return false;
    o.values[key.substr(2)] = argv[i + 1];
  }
  for (const char* key : {"label", "type", "device", "mount", "scratch", "bin", "seed", "seconds",
                          "window-ms", "results"}) {
    if (o.Get(key).empty()) return false;
  }
  return argc % 2 == 1;
}

std::string Seconds(int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(us) / 1e6);
  return text;
}

// Waits for a run that the cut may have left hanging; killed after a minute.
int WaitBounded(int pid) {
  for (int i = 0; i < 6000; ++i) {
    int status = 0;
    if (reliability::ProgramEnded(pid, status)) return status;
    reliability::SleepMicros(10000);
  }
  return reliability::KillProgram(pid);
}

class Lane {
 public:
  explicit Lane(const Options& o)
      : label_(o.Get("label")),
        mount_{o.Get("device"), o.Get("mount"), o.Get("type"), o.Get("options")},
        scratch_(o.Get("scratch")),
        bin_(o.Get("bin")),
        seed_(std::stoull(o.Get("seed"))),
        budget_us_(std::stoll(o.Get("seconds")) * 1'000'000),
        window_us_(std::stoll(o.Get("window-ms")) * 1000),
        results_(o.Get("results")) {}

  // 2 when the lane could not run, else 0 or 1 by what it found.
  int RunLane() {
    const int64_t start = reliability::NowMicros();
    std::printf("%s: seed %llu, %s on %s, options '%s'\n", label_.c_str(),
                static_cast<unsigned long long>(seed_), mount_.type.c_str(), mount_.device.c_str(),
                mount_.options.c_str());
    if (!Step(powercut::MountFileSystem(mount_))) return 2;
    if (!Lay()) return 2;
    std::mt19937_64 random(seed_);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int64_t runs_us = 300'000;  // how long the runs take, from the last runs after a cut
    int cuts = 0;
    while (cuts < kMaxCuts &&
           reliability::NowMicros() - start + window_us_ + kCutOverheadUs < budget_us_) {
      ++cuts;
      const bool inside = unit(random) < kInsideRuns;
      const auto delay = static_cast<int64_t>(
          unit(random) * static_cast<double>(inside ? runs_us * 6 / 5 : window_us_));
      if (!Cut(cuts, delay, runs_us)) return 2;
    }
    std::string unmounted = powercut::UnmountFileSystem(mount_);
    WriteResults();
    std::printf("%s: %d cuts in %s, %d of them with faults\n", label_.c_str(), cuts,
                Seconds(reliability::NowMicros() - start).c_str(), faulty_cuts_);
    if (!Step(unmounted)) return 2;
    return faulty_cuts_ == 0 ? 0 : 1;
  }

 private:
  bool Step(const std::string& error) const {
    if (error.empty()) return true;
    std::printf("%s: %s\n", label_.c_str(), error.c_str());
    return false;
  }

  // One rvquil on the file system; the installations beside it.
  bool Lay() {
    const std::string program = mount_.dir + "/bin/rvquil";
    std::error_code ec;
    // The file system is the lane's own: whatever an earlier lane left goes.
    for (const auto& entry : fs::directory_iterator(mount_.dir, ec)) {
      if (entry.path().filename() != "lost+found") fs::remove_all(entry.path(), ec);
    }
    fs::create_directories(mount_.dir + "/bin", ec);
    fs::copy_file(bin_ + "/rvquil", program, fs::copy_options::overwrite_existing, ec);
    if (ec) return Step("copying rvquil: " + ec.message());
    for (char letter : reliability::kFormatLetters) {
      for (bool creates : {true, false}) {
        const std::string name =
            reliability::FormatName(letter) + (creates ? "-create" : "-append");
        fs::create_directories(mount_.dir + "/" + name, ec);
        powercut::SiteTools tools{program, bin_ + "/rvqmsg", scratch_ + "/" + name};
        sites_.push_back(std::make_unique<powercut::PostingSite>(mount_.dir + "/" + name, letter,
                                                                 creates, tools));
        tallies_.emplace_back();
      }
    }
    fs::create_directories(mount_.dir + "/setup", ec);
    setup_ =
        std::make_unique<powercut::SetupSite>(mount_.dir + "/setup", program, scratch_ + "/setup");
    return Step(powercut::SyncFileSystem(mount_.dir));
  }

  bool Cut(int cut, int64_t delay_us, int64_t& runs_us) {
    for (auto& site : sites_) site->Prepare(cut);
    if (!Step(setup_->Prepare(cut)) || !Step(powercut::SyncFileSystem(mount_.dir))) return false;
    bool during = false;
    {
      powercut::CutSwitch power(mount_.dir);
      if (!power.ready()) return Step("cannot open " + mount_.dir);
      std::vector<int> pids;
      const int64_t t0 = reliability::NowMicros();
      setup_->AnswerYes();
      for (auto& site : sites_) pids.push_back(reliability::StartProgram(site->Run(false)));
      reliability::SleepMicros(t0 + delay_us - reliability::NowMicros());
      for (int pid : pids) during = during || !reliability::ProgramEndedUnreaped(pid);
      if (!Step(power.Cut())) return false;
      for (int pid : pids) WaitBounded(pid);
    }
    setup_->Stop();
    if (!Step(powercut::UnmountFileSystem(mount_)) || !Step(powercut::MountFileSystem(mount_))) {
      return false;
    }
    std::vector<reliability::Launch> runs;
    for (auto& site : sites_) runs.push_back(site->Run(true));
    const int64_t t1 = reliability::NowMicros();
    const std::vector<int> statuses = reliability::RunTogether(runs);
    runs_us = reliability::NowMicros() - t1;
    std::vector<std::string> faults;
    for (size_t i = 0; i < sites_.size(); ++i) {
      for (const std::string& f : sites_[i]->Judge(statuses[i], tallies_[i])) faults.push_back(f);
    }
    if (std::string f = setup_->Judge(setup_tally_); !f.empty()) faults.push_back(f);
    faulty_cuts_ += faults.empty() ? 0 : 1;
    std::printf("%s cut %d at %s (%s)%s\n", label_.c_str(), cut, Seconds(delay_us).c_str(),
                during ? "during the runs" : "after the runs", faults.empty() ? ": sound" : ":");
    // A fault line quotes what rvqmsg printed: cut to a screen line or three.
    for (const std::string& f : faults) std::printf("  %s\n", f.substr(0, 240).c_str());
    std::fflush(stdout);
    return Step(powercut::SyncFileSystem(mount_.dir));
  }

  void WriteResults() const {
    FILE* out = std::fopen(results_.c_str(), "a");
    if (out == nullptr) return;
    for (size_t i = 0; i < sites_.size(); ++i) {
      const powercut::SiteTally& t = tallies_[i];
      std::fprintf(out, "%s|%s|cuts=%d lost=%d doubled=%d damaged=%d kept=%d left=%d\n",
                   label_.c_str(), sites_[i]->Name().c_str(), t.cuts, t.lost, t.doubled, t.damaged,
                   t.kept, t.left);
    }
    const powercut::SetupTally& s = setup_tally_;
    std::fprintf(out, "%s|setup save|cuts=%d lost=0 doubled=0 damaged=%d old=%d new=%d\n",
                 label_.c_str(), s.cuts, s.damaged, s.old_kept, s.new_saved);
    std::fclose(out);
  }

  std::string label_;
  powercut::Mount mount_;
  std::string scratch_, bin_;
  uint64_t seed_;
  int64_t budget_us_, window_us_;
  std::string results_;
  std::vector<std::unique_ptr<powercut::PostingSite>> sites_;
  std::vector<powercut::SiteTally> tallies_;
  std::unique_ptr<powercut::SetupSite> setup_;
  powercut::SetupTally setup_tally_;
  int faulty_cuts_ = 0;
};

}  // namespace

}  // namespace powercut

int main(int argc, char** argv) {
  powercut::Options options;
  if (!powercut::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: powercut_lane --label L --type ext4|xfs --device DEV [--options O] "
                 "--mount DIR --scratch DIR --bin DIR --seed N --seconds N --window-ms N "
                 "--results FILE\n");
    return 2;
  }
  return powercut::Lane(options).RunLane();
}
