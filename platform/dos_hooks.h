// What the file layer tells the test hooks of file_faults.h: every OS call
// and byte it moves (for the statistics) and every DOS call it is about to
// make (for the armed faults).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_faults.h"
#include "platform/os_observer.h"

namespace dos {

// The hooks' state, read inline by every file call: with no rule armed (a
// program's whole life) asking costs one test.
namespace hooks_state {
inline bool faults_armed = false;  // set by ArmFault, cleared by ClearFaults
inline FileCallStats stats;
inline os::ChangeObserver* observer = nullptr;  // os_observer.h
}  // namespace hooks_state

// The observer of changes, or nullptr.
inline os::ChangeObserver* Observer() { return hooks_state::observer; }

inline void CountOsCall() { ++hooks_state::stats.calls; }
inline void CountSync() { ++hooks_state::stats.syncs; }
inline void CountBytesRead(uint64_t bytes) { hooks_state::stats.bytes_read += bytes; }
inline void CountBytesWritten(uint64_t bytes) { hooks_state::stats.bytes_written += bytes; }

// The rules' verdict on a call, once some rule is armed (file_faults.cpp).
bool ArmedFaultFires(FileCall call, std::string_view name, std::string_view other, uint16_t& code,
                     bool& made_anyway);

// True when an armed rule fails this call; code receives the code to answer.
// name is the DOS or host name of the file; only its last component counts.
inline bool FaultFires(FileCall call, std::string_view name, uint16_t& code) {
  bool made_anyway = false;  // only renames are ever made when they fail
  return hooks_state::faults_armed && ArmedFaultFires(call, name, name, code, made_anyway);
}
// The same for a call on two names (a rename): a rule matches when either does.
// made_anyway receives the rule's wish that the call be made all the same.
inline bool FaultFires(FileCall call, std::string_view name, std::string_view other, uint16_t& code,
                       bool& made_anyway) {
  return hooks_state::faults_armed && ArmedFaultFires(call, name, other, code, made_anyway);
}

}  // namespace dos
