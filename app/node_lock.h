// RVQUIL.LCK in the program directory: one run of a node at a time. A run
// holds a lock on the node's own byte (node + 32768, so -32768 to 32767
// become bytes 0 to 65535) from before it touches a report until it has
// done with both; another run of that node waits for it with the retries of
// the shared file access (about 15 seconds), then gives up. The file stays
// empty: the locks are all it is for.
#pragma once

#include <cstdint>
#include <string>

#include "support/file_access.h"

namespace app {

enum class NodeLockAnswer {
  kHeld,        // this run has the node
  kBusy,        // another run held it through every retry
  kNoLocks,     // the file system has no locks to give
  kNoLockFile,  // RVQUIL.LCK can be neither opened nor made
};

class NodeLock {
 public:
  NodeLock() = default;
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;
  ~NodeLock() { Release(); }

  // Opens the lock file (making it when it is missing) and locks the
  // node's byte, retrying while another run has it.
  NodeLockAnswer Take(const std::string& lock_name, int16_t node);
  // Unlocks and closes; harmless when nothing is held.
  void Release();

 private:
  support::BinaryFile file_;
  uint32_t offset_ = 0;
  bool held_ = false;
};

}  // namespace app
