// Runs a program as a child process, for whole-program tests: arguments,
// working directory, bytes on standard input; collects standard output,
// standard error and the exit status.
#pragma once

#include <string>
#include <vector>

namespace testkit {

struct ProgramResult {
  int exit_status = -1;  // the exit code, or 128 + signal when killed
  std::string out;
  std::string err;
};

struct ProgramRun {
  std::string program;            // path of the executable
  std::vector<std::string> args;  // without argv[0]
  std::string cwd;                // empty: the test's own
  std::string input;              // written to standard input, then closed
  int timeout_seconds = 120;      // killed after this
  std::string argv0;              // the name it is started by; empty: program
};

ProgramResult RunProgram(const ProgramRun& run);

// The directory of the built programs (build/bin).
std::string BinDir();
// Copies a built program into dir (so that it finds its own files there)
// and answers the copy's path.
std::string CopyProgram(const std::string& name, const std::string& dir);

}  // namespace testkit
