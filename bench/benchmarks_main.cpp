// rvq_benchmarks: every benchmark of bench/, printed as one table (see
// table_reporter.h). Runs in the temporary root of its fixtures, so that
// any file a format made in the current directory would land there too.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/bench_bases.h"
#include "bench/bench_fixtures.h"
#include "bench/bench_registry.h"
#include "bench/table_reporter.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  EnsureFormats();
  if (BenchRoot().empty()) return 1;
  // Also when the benchmark library ends the run itself (a bad output file).
  std::atexit(RemoveBenchRoot);
  std::error_code error;
  std::filesystem::path home = std::filesystem::current_path(error);
  std::filesystem::current_path(BenchRoot(), error);
  RegisterSaveBenchmarks();
  RegisterReadBenchmarks();
  RegisterPostingBenchmarks();
  TableReporter table;
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  std::filesystem::current_path(home, error);
  RemoveBenchRoot();
  return 0;
}
