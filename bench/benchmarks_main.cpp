// rvq_benchmarks: every benchmark of bench/, printed as one table (see
// table_reporter.h). Runs in the temporary root of its fixtures, so that
// any file a format made in the current directory would land there too.
//
//   rvq_benchmarks [--brief] [benchmark options]
//
// Exits 1 when a target is missed or a benchmark failed; in a brief run
// (bench_registry.h) only when a benchmark failed or lacks a figure that a
// target is judged on.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bench/bench_bases.h"
#include "bench/bench_fixtures.h"
#include "bench/bench_registry.h"
#include "bench/table_reporter.h"

namespace bench {

namespace {
bool brief_run = false;
}  // namespace

void SetBriefRun(bool brief) { brief_run = brief; }
bool BriefRun() { return brief_run; }

}  // namespace bench

int main(int argc, char** argv) {
  // --brief is ours; the benchmark library takes the rest.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--brief") == 0) {
      bench::SetBriefRun(true);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  bench::EnsureFormats();
  if (bench::BenchRoot().empty()) return 1;
  // Also when the benchmark library ends the run itself (a bad output file).
  std::atexit(bench::RemoveBenchRoot);
  std::error_code error;
  std::filesystem::path home = std::filesystem::current_path(error);
  std::filesystem::current_path(bench::BenchRoot(), error);
  bench::RegisterSaveBenchmarks();
  bench::RegisterReadBenchmarks();
  bench::RegisterPostingBenchmarks();
  bench::TableReporter table(bench::BriefRun());
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  std::filesystem::current_path(home, error);
  bench::RemoveBenchRoot();
  return table.Held() ? 0 : 1;
}
