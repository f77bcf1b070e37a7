/*
 * Starts a program with fork and execv, its three standard streams on pipes, and feeds and drains
 * them in one poll loop, so that long input and long output cannot block each other. The loop ends
 * when both output pipes are at their end or the deadline has passed; then the child is reaped and
 * its status translated.
 */
#include "tests/testkit/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace testkit {

namespace {

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

ProgramResult RunProgram(const ProgramRun& run) {
  ProgramResult result;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return result;
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must not keep in[1]: while it held a write end of its own input, it would never
    // see the end of that input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (!run.cwd.empty() && chdir(run.cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(run.argv0.empty() ? run.program.c_str() : run.argv0.c_str()));
    for (const auto& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(run.program.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves out the exit handlers and buffered output copied
    // from the test process.
    _exit(127);
  }
  close(in[0]);
  // While the parent held these write ends, the reads below would never report the end of output.
  close(out[1]);
  close(err[1]);
  // Writing to a child that has closed its input then fails with an error instead of killing the
  // test.
  signal(SIGPIPE, SIG_IGN);
  SetNonBlocking(in[1]);
  SetNonBlocking(out[0]);
  SetNonBlocking(err[0]);
  size_t written = 0;
  if (run.input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeout_seconds);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // poll skips negative descriptors, so a finished stream drops out.
    fds[0].fd = out_open ? out[0] : -1;
    fds[1].fd = err_open ? err[0] : -1;
    // Wakes at least every 100 ms to check the deadline.
    poll(fds, 3, 100);
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0)
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      else if (n == 0 || errno != EAGAIN)
        (i == 0 ? out_open : err_open) = false;
    }
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], run.input.data() + written, run.input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // The child takes no more input, so the rest counts as written and the pipe is closed.
      if (n < 0 && errno != EAGAIN) written = run.input.size();
      if (written >= run.input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed at the deadline by SIGKILL, signal 9, gives 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string BinDir() { return RVQ_BIN_DIR_VALUE; }

std::string CopyProgram(const std::string& name, const std::string& dir) {
  std::string target = dir + "/" + name;
  std::filesystem::copy_file(BinDir() + "/" + name, target,
                             std::filesystem::copy_options::overwrite_existing);
  return target;
}

}  // namespace testkit
