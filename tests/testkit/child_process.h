// Runs a piece of a test in a forked child process, for tests of sharing
// between processes (locks held by "another node"). Parent and child take
// turns through one-byte messages. The child never returns into the test:
// it ends with the body's result as its exit status.
#pragma once

#include <functional>

namespace testkit {

class ChildProcess {
 public:
  // Forks and runs body in the child; body's result is the child's exit
  // status (keep it below 128). started() is false when the fork failed.
  explicit ChildProcess(std::function<int(ChildProcess&)> body);
  // Kills a child that is still running and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // Parent side. ReadFromChild answers -1 when the child ended without
  // sending (or nothing came within timeout_ms).
  int ReadFromChild(int timeout_ms = 30000);
  bool SendToChild(char message);
  // Waits for the child to end: its exit status, or 128 + signal.
  int Wait();

  // Child side. ReadFromParent answers -1 when the parent closed its end.
  bool SendToParent(char message);
  int ReadFromParent();

 private:
  int pid_ = -1;
  int to_child_[2] = {-1, -1};
  int to_parent_[2] = {-1, -1};
  bool reaped_ = false;
  int status_ = -1;
};

}  // namespace testkit
