// Starting programs for the reliability tests without waiting for them: many
// posting runs at once, runs killed at a chosen moment, runs with a file-size
// limit (a full disk) or as an unprivileged user (refused directories while
// the tests run as root). Output goes to a file, never to a pipe, so that a
// killed run cannot hold up another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reliability {

struct Launch {
  std::string program;
  std::vector<std::string> args;  // without argv[0]
  std::string cwd;                // empty: the caller's
  std::string output_file;        // standard output and error; empty: /dev/null
  // RLIMIT_FSIZE in bytes, 0 for none; SIGXFSZ is ignored so that a write
  // past it fails with EFBIG as on a full disk.
  uint64_t file_size_limit = 0;
  // Run as this user and group (the nobody account is 65534); -1 keeps root.
  int user_id = -1;
};

// The process id, or -1 when it could not be started. Standard input is
// /dev/null, so a run never waits for keys.
int StartProgram(const Launch& launch);
// Waits for the process: its exit code, or 128 + signal.
int WaitProgram(int pid);
// True with the status filled when the process has ended; never blocks.
bool ProgramEnded(int pid, int& status);
// SIGKILL, then waits: the status (128 + 9 unless it had ended already).
int KillProgram(int pid);

// Kills at a precise moment, whatever the caller is busy with: a small
// process that sleeps delay_us and then sends SIGKILL to pid. Answers its
// process id. While it may still fire, reap pid only after CancelKill, so
// that the id is never used by another process when the signal goes.
int KillAfter(int pid, int64_t delay_us);
// True when pid has ended; leaves it to be reaped (WaitProgram).
bool ProgramEndedUnreaped(int pid);
// Stops the killer if it has not fired yet, and reaps it.
void CancelKill(int killer);

// Runs each launch at the same moment and waits for all; statuses in order.
// A run still going after timeout_seconds is killed.
std::vector<int> RunTogether(const std::vector<Launch>& launches, int timeout_seconds = 120);

// A monotonic clock in microseconds and a plain sleep.
int64_t NowMicros();
void SleepMicros(int64_t micros);

// Text a sanitizer prints when it finds a fault; empty when output has none.
std::string SanitizerReport(const std::string& output);

// Makes a directory tree usable by another user: mode 0777 on every
// directory, read and write for all on every file (programs stay runnable),
// below and including path.
void OpenUpTree(const std::string& path);
// Sets the mode bits of one file or directory.
bool SetMode(const std::string& path, unsigned mode);

}  // namespace reliability
