// Fault injection for the file layer: tests arm it to make the Nth call of a
// kind fail on files whose last name component matches a DOS wildcard
// (without regard to case), proving that no failure is reported as success.
// A failed call does nothing (no byte read or written, no file made), except
// that a failed close still releases the handle, and a rename whose rule
// says it is made anyway. kOpen covers OpenFile,
// CreateFile, CreateNewFile and CreateUniqueFile (whose name is matched as
// "00000000"); kLock covers locking and unlocking; kRename matches when
// either name does; kSync is each file or directory SyncChanges (or the
// unlock on FUSE) makes durable, answered as a failed fdatasync or fsync.
// Calls on a handle match the name it was opened under. A rule with a
// callback fails nothing: it puts the test's own work (another node's save)
// between two steps of the code under test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dos {

enum class FileCall { kOpen, kRead, kWrite, kSeek, kTruncate, kRename, kLock, kClose, kSync };

struct FaultRule {
  FileCall call = FileCall::kWrite;
  std::string pattern = "*";  // DOS wildcard on the last name component
  int nth = 1;                // the first matching call that fails (1-based)
  uint16_t code = 101;        // the code it answers
  bool persistent = false;    // fail every matching call from the nth on
  // kRename only: the rename is made all the same and then answers code, as
  // a network file system may answer a retried request for a done rename.
  bool made_anyway = false;
  // When set, the rule fails nothing: at its due call this runs first, and
  // the call then goes on as if no rule were armed (code is not used). The
  // file calls the callback makes are not seen by any rule.
  std::function<void()> run_before = nullptr;
};

// Arms one more rule; rules are checked in the order armed, and the first one
// due gives the code. Each rule counts every call it matches.
void ArmFault(const FaultRule& rule);
// Removes every rule.
void ClearFaults();
// How many calls the rules have failed since the last ClearFaults.
int FaultsFired();

// Counters of calls into the operating system (every system call the file
// layer makes, lookups included), for benchmarks.
struct FileCallStats {
  uint64_t calls = 0;
  uint64_t syncs = 0;  // of them, fdatasync, fsync and sync
  uint64_t bytes_read = 0;
  uint64_t bytes_written = 0;
};
FileCallStats CurrentFileCallStats();
void ResetFileCallStats();

}  // namespace dos
