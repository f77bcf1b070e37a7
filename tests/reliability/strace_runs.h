// Programs run under strace for the reliability tests: the system calls a
// run makes, counted by name, and runs killed with SIGKILL on entry to the
// Nth invocation of one call (strace's fault injection), so that kills land
// at exact points of a run rather than at random moments. The sanitizers'
// leak check cannot work under ptrace and is switched off for these runs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/reliability/program_runs.h"

namespace reliability {

// The strace executable; empty when none is installed.
std::string StraceProgram();

struct StraceOptions {
  // Kill on entry to invocation kill_at (1 = the first) of this call; the
  // call itself does not happen. Empty: no kill.
  std::string kill_call;
  int kill_at = 0;
  // clock_nanosleep returns at once (unless it is the call to kill at), so
  // that the 2-second closing pause of a posting run costs nothing.
  bool skip_pauses = true;
  // Calls that fail with an errno name, e.g. {"renameat2", "EINVAL"}.
  std::vector<std::pair<std::string, std::string>> failing_calls;
  // Write a count of the calls by name (strace -c) into this file.
  std::string count_file;
};

// The launch that runs launch.program with its arguments under strace.
Launch UnderStrace(const Launch& launch, const StraceOptions& options);

// Calls per name from a count file of StraceOptions::count_file; empty when
// it cannot be read.
std::map<std::string, int> ReadCallCounts(const std::string& count_file);

}  // namespace reliability
