// Reading every message of a base, the mail scan for one name, opening a
// *.MSG directory of 10000 files, and a FileExists miss in it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_bases.h"
#include "bench/bench_fixtures.h"
#include "bench/bench_registry.h"
#include "bench/bench_walk.h"
#include "bench/floor_calls.h"
#include "platform/file_faults.h"
#include "support/file_access.h"

using msgbase::BaseHandle;

namespace bench {

namespace {

// The benchmark names below spell these sizes out as text, so a change here needs the same change
// there.
constexpr int kBigBase = 10000;
constexpr int kLargeTextBase = 1000;
// Reads and scans are the median of this many runs, as the saves are.
constexpr int kRepetitions = 5;

// Takes the total over all iterations; kAvgIterations divides it when reporting, so 600 calls in 3
// iterations show as 200.
void SetCallCounter(benchmark::State& state, uint64_t calls) {
  state.counters["calls"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}

// Reading does not change a base, so it works on the fixture itself.
bool OpenFixture(benchmark::State& state, char letter, int messages, size_t text_bytes,
                 BaseHandle& base) {
  std::string dir = FixtureDir(letter, messages, text_bytes);
  std::string why = "no fixture";
  // With no fixture directory the open is never tried and the first text stands; otherwise why is
  // handed to OpenBenchBase for its own reason. After false the caller must return without
  // entering its timing loop.
  if (dir.empty() || !OpenBenchBase(BenchAreaId(letter, dir), base, &why)) {
    state.SkipWithError(why.c_str());
    return false;
  }
  return true;
}

// The base is opened once before the loop and closed after it, so the time covers the walks alone.
void ReadBench(benchmark::State& state, char letter, int messages, size_t text_bytes) {
  BaseHandle base;
  if (!OpenFixture(state, letter, messages, text_bytes, base)) return;
  uint64_t bytes = 0;
  int64_t read = 0;
  // Reset after the open, so that the calls of opening are not charged to the messages.
  dos::ResetFileCallStats();
  for (auto _ : state) {
    WalkResult walk = ReadEveryMessage(*base);
    bytes += walk.text_bytes;
    read += walk.messages;
  }
  dos::FileCallStats stats = dos::CurrentFileCallStats();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetItemsProcessed(read);
  state.counters["messages"] =
      benchmark::Counter(static_cast<double>(read), benchmark::Counter::kAvgIterations);
  // Both sums already span all iterations, so this is a plain ratio and not an average per
  // iteration: 6000 calls for 3000 messages give 2. The 1 avoids a division by zero when nothing
  // was read.
  state.counters["calls_per_msg"] =
      static_cast<double>(stats.calls) / static_cast<double>(read > 0 ? read : 1);
  CloseBenchBase(base);
  // A walk that stops early returns normally, and only this total shows it: 3 iterations over 1000
  // messages must read 3000.
  if (read != static_cast<int64_t>(state.iterations()) * messages) {
    state.SkipWithError("not every message was read");
  }
}

void ScanBench(benchmark::State& state, char letter) {
  BaseHandle base;
  if (!OpenFixture(state, letter, kBigBase, kSmallMessage, base)) return;
  int64_t hits = 0;
  dos::ResetFileCallStats();
  for (auto _ : state) hits += MailScan(*base, kScanName);
  SetCallCounter(state, dos::CurrentFileCallStats().calls);
  state.counters["hits"] =
      benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
  // Items are the messages scanned, not the hits, so the rate does not depend on how many match.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBigBase);
  CloseBenchBase(base);
  // One message in kScanEvery is expected to match, so each iteration must find kBigBase /
  // kScanEvery of them.
  if (hits != static_cast<int64_t>(state.iterations()) * (kBigBase / kScanEvery)) {
    state.SkipWithError("the scan missed messages");
  }
}

// Here opening is the thing measured: each iteration starts with a fresh handle, and both the open
// and the close are timed.
void FidoOpenBench(benchmark::State& state) {
  std::string dir = FixtureDir('F', kBigBase, kSmallMessage);
  if (dir.empty()) {
    state.SkipWithError("no fixture");
    return;
  }
  std::string area_id = BenchAreaId('F', dir);
  int64_t failed = 0;
  dos::ResetFileCallStats();
  for (auto _ : state) {
    BaseHandle base;
    // The highest number is asked only after a successful open, so a failed one never uses the
    // handle. The check also catches an open that succeeds but did not see all the files.
    if (!OpenBenchBase(area_id, base) || base->GetHighestNumber() != kBigBase) ++failed;
    CloseBenchBase(base);
  }
  SetCallCounter(state, dos::CurrentFileCallStats().calls);
  if (failed > 0) state.SkipWithError("OpenBase failed");
}

// The floor of that open: the bare read of the same directory.
void ReadDirectoryBench(benchmark::State& state) {
  // The same fixture as in FidoOpenBench, so the two figures can be set against each other.
  std::string dir = FixtureDir('F', kBigBase, kSmallMessage);
  if (dir.empty()) {
    state.SkipWithError("no fixture");
    return;
  }
  uint64_t calls = 0;
  int64_t failed = 0;
  for (auto _ : state) {
    // The floor goes straight to the kernel and returns its own count, which is why the file
    // layer's statistics are not used here. A failed read returns 0 and adds nothing to the sum.
    uint64_t made = ReadDirectoryFloor(dir);
    if (made == 0) ++failed;
    calls += made;
  }
  SetCallCounter(state, calls);
  if (failed > 0) state.SkipWithError("the directory could not be read");
}

void FileExistsMissBench(benchmark::State& state) {
  std::string dir = FixtureDir('F', kBigBase, kSmallMessage);
  if (dir.empty()) {
    state.SkipWithError("no fixture");
    return;
  }
  // One past the highest number in the fixture: 10001.MSG.
  std::string missing = dir + "/" + std::to_string(kBigBase + 1) + ".MSG";
  int64_t found = 0;
  dos::ResetFileCallStats();
  // The result is summed and checked after the loop, so a wrong hit fails the benchmark without
  // adding a branch on the error to the timed part.
  for (auto _ : state) found += support::FileExists(missing) ? 1 : 0;
  SetCallCounter(state, dos::CurrentFileCallStats().calls);
  if (found > 0) state.SkipWithError("a missing file was found");
}

}  // namespace

// Only registers; nothing is opened or measured until the library runs the benchmarks, so a
// missing fixture shows up as a skipped benchmark then.
void RegisterReadBenchmarks() {
  for (char letter : kBenchFormats) {
    std::string name = FormatTag(letter);
    benchmark::RegisterBenchmark(("read/" + name + "/10000/1KB").c_str(), ReadBench, letter,
                                 kBigBase, kSmallMessage)
        ->Iterations(Measured(3))
        ->Repetitions(Measured(kRepetitions))
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read/" + name + "/1000/30KB").c_str(), ReadBench, letter,
                                 kLargeTextBase, kLargeMessage)
        ->Iterations(Measured(3))
        ->Repetitions(Measured(kRepetitions))
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("scan/" + name + "/10000").c_str(), ScanBench, letter)
        ->Iterations(Measured(5))
        ->Repetitions(Measured(kRepetitions))
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
  }
  // These last three exist for the *.MSG format alone and set no repetitions, so each reports its
  // own run and not a median.
  benchmark::RegisterBenchmark("open/MSG/10000", FidoOpenBench)
      ->Iterations(Measured(20))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("readdir/MSG/10000", ReadDirectoryBench)
      ->Iterations(Measured(20))
      ->Unit(benchmark::kMillisecond);
  // A single lookup is short, hence the many iterations and the finer unit.
  benchmark::RegisterBenchmark("exists-miss/MSG/10000", FileExistsMissBench)
      ->Iterations(Measured(10000))
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace bench
