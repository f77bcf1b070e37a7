// The benchmark families, registered by main in the order the table shows
// them. Names are "kind/format/base size/message size" and the like; the
// table printer pairs a save with its floor by name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

// Message sizes: about 1 KB, and 30 KB (JAM's spill past 4000 characters;
// Squish near its 34 000-character limit).
inline constexpr size_t kSmallMessage = 1024;
inline constexpr size_t kLargeMessage = 30000;

void RegisterSaveBenchmarks();     // save and floor, 0 / 1000 / 10000 messages
void RegisterReadBenchmarks();     // read, mail scan, *.MSG OpenBase, FileExists miss
void RegisterPostingBenchmarks();  // the posting run in-process, with peak memory

// A brief run (`rvq_benchmarks --brief`, as CI runs it) runs each benchmark
// once with one operation, to show that every one still runs and gives its
// figures; its times measure nothing. main sets it before registering.
void SetBriefRun(bool brief);
bool BriefRun();
// The iterations, repetitions or rounds of a benchmark: count, or 1 in a
// brief run.
template <typename Count>
Count Measured(Count count) {
  return BriefRun() ? Count{1} : count;
}

}  // namespace bench
