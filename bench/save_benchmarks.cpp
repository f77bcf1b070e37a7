// Saving into bases that already hold 0, 1000 and 10000 messages, each save
// composed as the posting run composes one; and the floor of the same save,
// the bare system calls on a copy of the same files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_bases.h"
#include "bench/bench_compose.h"
#include "bench/bench_fixtures.h"
#include "bench/bench_registry.h"
#include "bench/floor_calls.h"
#include "platform/file_faults.h"

using msgbase::BaseHandle;

namespace bench {

namespace {

const int kBaseSizes[] = {0, 1000, 10000};

// Saves per measurement: enough to be steady, few enough that a base of 0
// stays small and the whole run bounded.
// Each save and floor figure is the median of this many runs, the two run
// next to each other, so that a busy moment of the machine moves neither
// (on a shared machine a few runs in five can be slowed at once).
constexpr int kRepetitions = 9;
// Rounds of the save against its floor (PairBench).
constexpr int kPairRounds = 45;

int64_t SaveIterations(size_t text_bytes) { return text_bytes > 4000 ? 150 : 400; }

std::string SizeText(size_t text_bytes) { return text_bytes > 4000 ? "30KB" : "1KB"; }

void SetPerSaveCounters(benchmark::State& state, uint64_t calls, uint64_t written, uint64_t read) {
  using benchmark::Counter;
  state.counters["calls"] = Counter(static_cast<double>(calls), Counter::kAvgIterations);
  state.counters["written"] = Counter(static_cast<double>(written), Counter::kAvgIterations);
  state.counters["read"] = Counter(static_cast<double>(read), Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}

// The base a save works on, opened on a scratch copy (dir receives it);
// false, with why, when it cannot be had.
bool OpenScratchBase(char letter, int messages, const std::string& tag, std::string& dir,
                     BaseHandle& base, std::string& why) {
  why = "no fixture";
  dir = ScratchCopy(letter, messages, kSmallMessage, tag);
  return !dir.empty() && OpenBenchBase(BenchAreaId(letter, dir), base, &why);
}

void SaveBench(benchmark::State& state, char letter, int messages, size_t text_bytes) {
  std::string dir, why;
  BaseHandle base;
  if (!OpenScratchBase(letter, messages, "save", dir, base, why)) {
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

// A floor on a scratch copy of the base the save works on (dir receives
// it); nullptr, with why, when it cannot be had.
std::unique_ptr<SaveFloor> PrepareFloor(char letter, int messages, size_t text_bytes,
                                        bool with_lookups, const std::string& tag, std::string& dir,
                                        std::string& why) {
  why = "no fixture";
  dir = ScratchCopy(letter, messages, kSmallMessage, tag);
  if (dir.empty()) return nullptr;
  // The floor works on files the format made: an empty base is created
  // through the format first.
  if (messages == 0) {
    BaseHandle base;
    if (!OpenBenchBase(BenchAreaId(letter, dir), base, &why)) return nullptr;
    CloseBenchBase(base);
  }
  BenchMessage message;
  message.body = MakeBodyLines(text_bytes);
  std::unique_ptr<SaveFloor> floor(
      with_lookups ? NewFidoLookupFloor(dir, message)
                   : NewSaveFloor(letter, letter == 'F' ? dir : dir + "/BENCH", message));
  why = "floor files not there";
  if (!floor || !floor->Open()) return nullptr;
  return floor;
}

void FloorBench(benchmark::State& state, char letter, int messages, size_t text_bytes,
                bool with_lookups) {
  std::string dir, why;
  std::unique_ptr<SaveFloor> floor =
      PrepareFloor(letter, messages, text_bytes, with_lookups, "floor", dir, why);
  if (!floor) {
    state.SkipWithError(why.c_str());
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

// The save against its floor in short rounds run in turn, each on a copy
// of the same base: whatever else the machine does at a moment slows both
// alike, which the medians of rows measured one after the other cannot
// promise. The figure is the median of the rounds' ratios.
void PairBench(benchmark::State& state, char letter, int messages, size_t text_bytes) {
  std::string save_dir, why;
  BaseHandle base;
  if (!OpenScratchBase(letter, messages, "pair-save", save_dir, base, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::string floor_dir;
  std::unique_ptr<SaveFloor> floor =
      PrepareFloor(letter, messages, text_bytes, false, "pair-floor", floor_dir, why);
  if (!floor) {
    CloseBenchBase(base);
    state.SkipWithError(why.c_str());
    return;
  }
  BenchMessage message;
  message.body = MakeBodyLines(text_bytes);
  // Long enough that the first operation of a round, its code and data not
  // yet in the caches, weighs little.
  const int per_round = text_bytes > 4000 ? 20 : 50;
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  int64_t failed = 0;
  for (auto _ : state) {
    for (int round = 0; round < Measured(kPairRounds); ++round) {
      const Clock::time_point start = Clock::now();
      for (int k = 0; k < per_round; ++k) {
        if (ComposeAndSave(*base, message) != 0) ++failed;
      }
      const Clock::time_point saved = Clock::now();
      for (int k = 0; k < per_round; ++k) {
        if (!floor->Save()) ++failed;
      }
      const std::chrono::duration<double> save_time = saved - start;
      const std::chrono::duration<double> floor_time = Clock::now() - saved;
      ratios.push_back(save_time / floor_time);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["x_floor"] = ratios.empty() ? -1 : ratios[ratios.size() / 2];
  floor->Close();
  const bool closed = CloseBenchBase(base);
  if (failed > 0) {
    state.SkipWithError("a save or floor call failed");
  } else if (!closed) {
    state.SkipWithError("CloseBase failed");
  }
  RemoveDir(save_dir);
  RemoveDir(floor_dir);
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
            ->Iterations(Measured(SaveIterations(text_bytes)))
            ->Repetitions(Measured(kRepetitions))
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("floor/" + suffix).c_str(), FloorBench, letter, messages,
                                     text_bytes, false)
            ->Iterations(Measured(SaveIterations(text_bytes)))
            ->Repetitions(Measured(kRepetitions))
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("pair/" + suffix).c_str(), PairBench, letter, messages,
                                     text_bytes)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        // *.MSG's naming rules add lookups to its protocol: a floor of
        // their own shows what they cost.
        if (letter == 'F') {
          benchmark::RegisterBenchmark(("floor-lookups/" + suffix).c_str(), FloorBench, letter,
                                       messages, text_bytes, true)
              ->Iterations(Measured(SaveIterations(text_bytes)))
              ->Repetitions(Measured(kRepetitions))
              ->ReportAggregatesOnly(true)
              ->Unit(benchmark::kMicrosecond);
        }
      }
    }
  }
}

}  // namespace bench
