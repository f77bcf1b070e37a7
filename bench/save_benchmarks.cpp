// Saving into bases that already hold 0, 1000 and 10000 messages, each save
// composed as the posting run composes one; and the floor of the same save,
// the bare system calls on a copy of the same files.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_bases.h"
#include "bench/bench_compose.h"
#include "bench/bench_fixtures.h"
#include "bench/bench_registry.h"
#include "bench/floor_calls.h"
#include "platform/file_faults.h"

namespace {

const int kBaseSizes[] = {0, 1000, 10000};

// Saves per measurement: enough to be steady, few enough that a base of 0
// stays small and the whole run bounded.
// Each save and floor figure is the median of this many runs, the two run
// next to each other, so that a busy moment of the machine moves neither
// (on a shared machine a few runs in five can be slowed at once).
constexpr int kRepetitions = 9;

int64_t SaveIterations(size_t text_bytes) { return text_bytes > 4000 ? 150 : 400; }

std::string SizeText(size_t text_bytes) { return text_bytes > 4000 ? "30KB" : "1KB"; }

void SetPerSaveCounters(benchmark::State& state, uint64_t calls, uint64_t written, uint64_t read) {
  using benchmark::Counter;
  state.counters["calls"] = Counter(static_cast<double>(calls), Counter::kAvgIterations);
  state.counters["written"] = Counter(static_cast<double>(written), Counter::kAvgIterations);
  state.counters["read"] = Counter(static_cast<double>(read), Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}

void SaveBench(benchmark::State& state, char letter, int messages, size_t text_bytes) {
  std::string dir = ScratchCopy(letter, messages, kSmallMessage, "save");
  BaseHandle base;
  std::string why = "no fixture";
  if (dir.empty() || !OpenBenchBase(BenchAreaId(letter, dir), base, &why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  BenchMessage message;
  message.body = MakeBodyLines(text_bytes);
  int64_t failed = 0;
  dos::ResetFileCallStats();
  for (auto _ : state) {
    if (ComposeAndSave(*base, message) != 0) ++failed;
  }
  dos::FileCallStats stats = dos::CurrentFileCallStats();
  SetPerSaveCounters(state, stats.calls, stats.bytes_written, stats.bytes_read);
  bool closed = CloseBenchBase(base);
  if (failed > 0) {
    state.SkipWithError("a save failed");
  } else if (!closed) {
    state.SkipWithError("CloseBase failed");
  }
  RemoveDir(dir);
}

void FloorBench(benchmark::State& state, char letter, int messages, size_t text_bytes,
                bool with_lookups) {
  std::string dir = ScratchCopy(letter, messages, kSmallMessage, "floor");
  if (dir.empty()) {
    state.SkipWithError("no fixture");
    return;
  }
  // The floor works on files the format made: an empty base is created
  // through the format first.
  if (messages == 0) {
    BaseHandle base;
    std::string why;
    if (!OpenBenchBase(BenchAreaId(letter, dir), base, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    CloseBenchBase(base);
  }
  BenchMessage message;
  message.body = MakeBodyLines(text_bytes);
  std::unique_ptr<SaveFloor> floor(
      with_lookups ? NewFidoLookupFloor(dir, message)
                   : NewSaveFloor(letter, letter == 'F' ? dir : dir + "/BENCH", message));
  if (!floor || !floor->Open()) {
    state.SkipWithError("floor files not there");
    return;
  }
  int64_t failed = 0;
  for (auto _ : state) {
    if (!floor->Save()) ++failed;
  }
  SetPerSaveCounters(state, floor->calls(), floor->bytes_written(), floor->bytes_read());
  floor->Close();
  if (failed > 0) state.SkipWithError("a floor call failed");
  RemoveDir(dir);
}

}  // namespace

void RegisterSaveBenchmarks() {
  for (char letter : kBenchFormats) {
    for (size_t text_bytes : {kSmallMessage, kLargeMessage}) {
      for (int messages : kBaseSizes) {
        std::string suffix = std::string(FormatTag(letter)) + "/" + std::to_string(messages) + "/" +
                             SizeText(text_bytes);
        benchmark::RegisterBenchmark(("save/" + suffix).c_str(), SaveBench, letter, messages,
                                     text_bytes)
            ->Iterations(SaveIterations(text_bytes))
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("floor/" + suffix).c_str(), FloorBench, letter, messages,
                                     text_bytes, false)
            ->Iterations(SaveIterations(text_bytes))
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
        // *.MSG's naming rules add lookups to its protocol: a floor of
        // their own shows what they cost.
        if (letter == 'F') {
          benchmark::RegisterBenchmark(("floor-lookups/" + suffix).c_str(), FloorBench, letter,
                                       messages, text_bytes, true)
              ->Iterations(SaveIterations(text_bytes))
              ->Repetitions(kRepetitions)
              ->ReportAggregatesOnly(true)
              ->Unit(benchmark::kMicrosecond);
        }
      }
    }
  }
}
