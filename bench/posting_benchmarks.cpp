// The posting run in-process, both reports, into a user and a sysop base of
// 10000 messages each, with the closing pause made instant: its time here,
// its syncs, and its peak resident memory in a process of its own
// (rvqbench post), so that the benchmark's fixtures and libraries do not
// count. The same run with every sync skipped (post-nosync) shows what its
// barriers cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_bases.h"
#include "bench/bench_fixtures.h"
#include "bench/bench_registry.h"
#include "bench/posting_setup.h"
#include "platform/dos_file.h"
#include "platform/dos_os.h"
#include "platform/file_faults.h"

namespace bench {

namespace {

constexpr int kBigBase = 10000;

bool HostFileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// rvqbench beside this program.
std::string RvqbenchPath() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "rvqbench";
  return (self.parent_path() / "rvqbench").string();
}

// The value after "key=" in text; -1 when missing.
double FieldValue(const std::string& text, const std::string& key) {
  size_t at = text.find(key + "=");
  if (at == std::string::npos) return -1;
  return std::strtod(text.c_str() + at + key.size() + 1, nullptr);
}

bool PrepareLayout(const PostingLayout& layout, char letter) {
  std::string fixture = FixtureDir(letter, kBigBase, kSmallMessage);
  return !fixture.empty() && CopyDir(fixture, layout.user_dir) &&
         CopyDir(fixture, layout.sysop_dir) && WritePostingConfig(layout, letter);
}

void PostingBench(benchmark::State& state, char letter, bool durable) {
  std::string root = BenchRoot() + "/post-" + FormatTag(letter) + (durable ? "" : "-nosync");
  RemoveDir(root);
  PostingLayout layout = MakePostingLayout(root);
  if (!PrepareLayout(layout, letter)) {
    state.SkipWithError("no fixture");
    return;
  }
  // One run first, untimed: the runs measured are those of an installation
  // that has run before (its log there; the very first run also syncs the
  // directory in which it makes its log). Then what this process wrote
  // (the fixtures, the save benchmarks) is made durable: a posting run
  // starts in a process of its own, with nothing of the kind for its
  // barriers.
  if (!WriteReports(layout, kSmallMessage) || RunPosting(layout) != 0 || dos::SyncChanges() != 0) {
    state.SkipWithError("the first posting run failed");
    RemoveDir(root);
    return;
  }
  int64_t failed = 0;
  dos::ResetFileCallStats();
  dos::os::SkipSyncsForBenchmarks(!durable);
  for (auto _ : state) {
    state.PauseTiming();
    bool written = WriteReports(layout, kSmallMessage);
    state.ResumeTiming();
    int status = RunPosting(layout);
    // Both reports are deleted once their messages are saved.
    if (!written || status != 0 || HostFileExists(layout.report_dir + "receipt.1") ||
        HostFileExists(layout.report_dir + "lastchg.1")) {
      ++failed;
    }
  }
  dos::os::SkipSyncsForBenchmarks(false);
  const dos::FileCallStats stats = dos::CurrentFileCallStats();
  state.counters["calls"] =
      benchmark::Counter(static_cast<double>(stats.calls), benchmark::Counter::kAvgIterations);
  state.counters["syncs"] =
      benchmark::Counter(static_cast<double>(stats.syncs), benchmark::Counter::kAvgIterations);
  if (!durable) {
    if (failed > 0) state.SkipWithError("a posting run did not post both reports");
    RemoveDir(root);
    return;
  }
  // One more run in a process of its own for the peak resident memory.
  std::string out = root + "/rvqbench-post.txt";
  std::string command = "'";
  command += RvqbenchPath();
  command += "' post '";
  command += root;
  command += "' > '";
  command += out;
  command += "' 2>&1";
  if (!WriteReports(layout, kSmallMessage) || std::system(command.c_str()) != 0) {
    state.SkipWithError("rvqbench post failed");
  } else {
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    state.counters["peak_kb"] = FieldValue(text.str(), "peak_kb");
    state.counters["start_kb"] = FieldValue(text.str(), "start_kb");
  }
  if (failed > 0) state.SkipWithError("a posting run did not post both reports");
  RemoveDir(root);
}

}  // namespace

void RegisterPostingBenchmarks() {
  for (char letter : kBenchFormats) {
    for (bool durable : {true, false}) {
      const std::string kind = durable ? "post/" : "post-nosync/";
      benchmark::RegisterBenchmark((kind + FormatTag(letter) + "/10000").c_str(), PostingBench,
                                   letter, durable)
          ->Iterations(Measured(20))
          ->Repetitions(Measured(5))  // the median, as for the saves
          ->ReportAggregatesOnly(true)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace bench
