// Fault injection for the file layer: tests arm it to make the Nth call of a
// kind fail on files whose last name component matches a DOS wildcard
// (without regard to case), proving that no failure is reported as success.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

enum class FileCall { kOpen, kRead, kWrite, kSeek, kTruncate, kRename, kLock, kClose };

struct FaultRule {
  FileCall call = FileCall::kWrite;
  std::string pattern = "*";  // DOS wildcard on the last name component
  int nth = 1;                // the first matching call that fails (1-based)
  uint16_t code = 101;        // the code it answers
  bool persistent = false;    // fail every matching call from the nth on
};

// Arms one more rule; rules are checked in the order armed.
void ArmFault(const FaultRule& rule);
// Removes every rule.
void ClearFaults();
// How many calls the rules have failed since the last ClearFaults.
int FaultsFired();

// Counters of calls into the operating system, for benchmarks.
struct FileCallStats {
  uint64_t calls = 0;
  uint64_t bytes_read = 0;
  uint64_t bytes_written = 0;
};
FileCallStats CurrentFileCallStats();
void ResetFileCallStats();

}  // namespace dos
