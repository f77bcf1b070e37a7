/*
 * Forks a child that runs a given function, joined to the parent by two pipes that carry
 * single-byte messages, one pipe for each direction. Both processes close the ends they do not
 * use, so that a read can meet end of file when the other side is gone. Wait reaps the child and
 * keeps its status for later calls.
 */
#include "tests/testkit/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testkit {

namespace {

// The reset to -1 makes a second call do nothing: Wait and the destructor both close to_child_[1].
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Bytes come back as 0 to 255, leaving -1 for timeout, end of file or error. A signal restarts
// poll with the full timeout.
int ReadByte(int fd, int timeout_ms) {
  if (fd < 0) return -1;
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return -1;
  unsigned char byte = 0;
  ssize_t n;
  do {
    n = read(fd, &byte, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1 ? byte : -1;
}

bool WriteByte(int fd, char message) {
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = write(fd, &message, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

}  // namespace

ChildProcess::ChildProcess(std::function<int(ChildProcess&)> body) {
  if (pipe(to_child_) != 0) return;
  if (pipe(to_parent_) != 0) {
    CloseFd(to_child_[0]);
    CloseFd(to_child_[1]);
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    CloseFd(to_child_[1]);
    CloseFd(to_parent_[0]);
    int result = body(*this);
    // _exit: no test-framework or static destructors run twice.
    _exit(result);
  }
  CloseFd(to_child_[0]);
  CloseFd(to_parent_[1]);
  pid_ = pid > 0 ? pid : -1;
  if (pid_ < 0) {
    CloseFd(to_child_[1]);
    CloseFd(to_parent_[0]);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    // Killed first, since Wait has no time limit.
    kill(pid_, SIGKILL);
    Wait();
  }
  CloseFd(to_child_[1]);
  CloseFd(to_parent_[0]);
}

int ChildProcess::ReadFromChild(int timeout_ms) { return ReadByte(to_parent_[0], timeout_ms); }
bool ChildProcess::SendToChild(char message) { return WriteByte(to_child_[1], message); }

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  if (reaped_) return status_;
  // The parent's end goes first, so a child waiting for a message ends.
  CloseFd(to_child_[1]);
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  reaped_ = true;
  if (r < 0) return status_ = -1;
  // Exit code 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

bool ChildProcess::SendToParent(char message) { return WriteByte(to_parent_[1], message); }
int ChildProcess::ReadFromParent() { return ReadByte(to_child_[0], -1); }

}  // namespace testkit
