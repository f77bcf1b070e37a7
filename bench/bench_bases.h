// Bases for benchmarking, reached through the opener like the posting run's:
// MakeBase, and when BaseExists says no CreateBase(0, 0) (no maximum, so a
// Squish base purges nothing as it grows), then OpenBase.
#pragma once

#include <cstdint>
#include <string>

#include "bench/bench_compose.h"
#include "msgbase/all_formats.h"
#include "msgbase/opener.h"

namespace bench {

// The formats the benchmarks cover, by type letter: all of kBaseFormats.
inline constexpr auto kBenchFormats = msgbase::kBaseFormatLetters;
// "*.MSG", "JAM", "Squish".
const char* FormatName(char letter);
// The same without characters a benchmark filter would take as a pattern:
// "MSG", "JAM", "Squish".
std::string FormatTag(char letter);

// The AreaId of a base in a host directory: the directory itself for *.MSG,
// the directory and the file name (no extension) for JAM and Squish.
std::string BenchAreaId(char letter, const std::string& directory,
                        const std::string& file = "BENCH");

// Registers the built-in formats once.
void EnsureFormats();

// Makes, creates if missing (with no limits) and opens the base; false leaves
// base empty and *why (when given) says which step failed.
bool OpenBenchBase(const std::string& area_id, msgbase::BaseHandle& base,
                   std::string* why = nullptr);
// CloseArea; true when the close answered 0.
bool CloseBenchBase(msgbase::BaseHandle& base);

// Saves count messages of about text_bytes each into the open base, every
// hit_every-th (1-based: message k with k % hit_every == 0) addressed to
// hit_name and the others to a few other names; false on the first failed
// save.
bool FillBase(msgbase::MessageBase& base, int count, size_t text_bytes, const std::string& hit_name,
              int hit_every);

}  // namespace bench
