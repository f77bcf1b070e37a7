// The bases the benchmarks work on, built once per run in a temporary
// directory (removed at exit): a base of a format holding a number of
// messages of one size, every 100th addressed to kScanName. Benchmarks that
// write work on a scratch copy, so that every measurement starts from the
// same base.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

inline constexpr char kScanName[] = "Bench Target";
inline constexpr int kScanEvery = 100;

// The temporary root of this run; made on first use.
const std::string& BenchRoot();
// Removes the root and everything in it.
void RemoveBenchRoot();

// The host directory of a fixture base (built on first use; empty when it
// could not be built). For *.MSG the base is the directory; for JAM and
// Squish the files BENCH.* in it.
std::string FixtureDir(char letter, int messages, size_t text_bytes);

// A fresh copy of the fixture (or, for 0 messages, an empty directory) under
// a name of its own; empty on failure.
std::string ScratchCopy(char letter, int messages, size_t text_bytes, const std::string& tag);
// Copies every file of from into the directory to (made if missing).
bool CopyDir(const std::string& from, const std::string& to);
void RemoveDir(const std::string& dir);

}  // namespace bench
