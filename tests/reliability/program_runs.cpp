/*
 * Starts child processes, waits for them or kills them, and reports how they ended. StartProgram
 * forks and sets up the child; its process id then goes to WaitProgram, ProgramEnded or
 * KillProgram, each of which reaps the child, so an id is finished once one of them has given its
 * status. KillAfter adds a second child that fires the signal on time, and RunTogether polls a
 * whole group against one deadline.
 */
#include "tests/reliability/program_runs.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace reliability {

int StartProgram(const Launch& launch) {
  // Everything the child needs is built before fork: nothing allocates
  // between fork and exec.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launch.program.c_str()));
  for (const std::string& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const char* out = launch.output_file.empty() ? "/dev/null" : launch.output_file.c_str();
  pid_t pid = fork();
  if (pid != 0) return pid > 0 ? static_cast<int>(pid) : -1;
  int in_fd = open("/dev/null", O_RDONLY);
  // Opened before the change of user and directory, so the file is created with the caller's
  // rights and a relative path counts from the caller's directory.
  int out_fd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0666);
  // The child reports a failed setup step through its exit code: 125 for the files, 124 for the
  // limit, 123 for the user, 126 for the directory and 127 for exec. _exit skips the exit handlers
  // and buffers copied from the parent.
  if (in_fd < 0 || out_fd < 0) _exit(125);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(out_fd, 2);
  // A descriptor of 2 or below is itself one of the standard streams and must stay open.
  if (in_fd > 2) close(in_fd);
  if (out_fd > 2) close(out_fd);
  setsid();  // no terminal: the run is headless whatever ran the tests
  if (launch.file_size_limit > 0) {
    signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
    rlimit limit{launch.file_size_limit, launch.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
  }
  if (launch.user_id >= 0) {
    gid_t gid = static_cast<gid_t>(launch.user_id);
    // The groups go first and the user last, because after setuid the process no longer has the
    // right to change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 ||
        setuid(static_cast<uid_t>(launch.user_id)) != 0) {
      _exit(123);
    }
  }
  if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
  execv(launch.program.c_str(), argv.data());
  _exit(127);
}

namespace {

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int WaitProgram(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return DecodeStatus(status);
}

bool ProgramEnded(int pid, int& status) {
  int raw = 0;
  pid_t got = waitpid(pid, &raw, WNOHANG);
  // waitpid answers 0 while the process still runs and -1 on an error; both leave status
  // untouched.
  if (got != pid) return false;
  status = DecodeStatus(raw);
  return true;
}

int KillProgram(int pid) {
  // A child that has ended but was not reaped keeps its id, so the signal does nothing and its own
  // exit status is returned.
  kill(pid, SIGKILL);
  return WaitProgram(pid);
}

int KillAfter(int pid, int64_t delay_us) {
  pid_t killer = fork();
  if (killer != 0) return killer > 0 ? static_cast<int>(killer) : -1;
  // Only async-signal-safe calls from here on.
  timespec t{static_cast<time_t>(delay_us / 1000000), static_cast<long>(delay_us % 1000000) * 1000};
  // An interrupted sleep leaves the remaining time in t, so the loop goes on with that and not
  // with the full delay.
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
  kill(pid, SIGKILL);
  _exit(0);
}

bool ProgramEndedUnreaped(int pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  // With WNOHANG, waitid also succeeds when nothing has ended; si_pid then stays 0.
  return info.si_pid == pid;
}

void CancelKill(int killer) {
  if (killer <= 0) return;
  kill(killer, SIGKILL);
  WaitProgram(killer);
}

std::vector<int> RunTogether(const std::vector<Launch>& launches, int timeout_seconds) {
  std::vector<int> pids, statuses(launches.size(), -1);
  for (const Launch& l : launches) pids.push_back(StartProgram(l));
  int64_t deadline = NowMicros() + int64_t{timeout_seconds} * 1000000;
  size_t open = 0;
  for (int pid : pids) open += pid > 0;
  std::vector<bool> done(pids.size(), false);
  // A launch that did not start counts as done and keeps the status -1.
  for (size_t i = 0; i < pids.size(); ++i) done[i] = pids[i] <= 0;
  while (open > 0) {
    for (size_t i = 0; i < pids.size(); ++i) {
      if (done[i]) continue;
      // The end is checked before the deadline, so a run that has finished in time keeps its own
      // status. One killed here normally gives 128 + 9 = 137.
      if (ProgramEnded(pids[i], statuses[i])) {
        done[i] = true;
        --open;
      } else if (NowMicros() > deadline) {
        statuses[i] = KillProgram(pids[i]);
        done[i] = true;
        --open;
      }
    }
    if (open > 0) SleepMicros(2000);
  }
  return statuses;
}

int64_t NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

void SleepMicros(int64_t micros) {
  if (micros <= 0) return;
  timespec t{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

std::string SanitizerReport(const std::string& output) {
  // The marks are tried in this order, not by their place in the output. The excerpt starts up to
  // 200 characters before the mark: one found at 500 gives up to 2000 characters from 300 on.
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                           "runtime error:", "ERROR: UndefinedBehaviorSanitizer", "SUMMARY: "}) {
    size_t at = output.find(mark);
    if (at != std::string::npos) return output.substr(at > 200 ? at - 200 : 0, 2000);
  }
  return "";
}

bool SetMode(const std::string& path, unsigned mode) {
  return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

namespace {

// Read and write for everyone; directories searchable, programs runnable.
void OpenUp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return;
  mode_t mode = S_ISDIR(st.st_mode) ? 0777 : ((st.st_mode & 07777) | 0666);
  // Execute permission for the owner is extended to everyone: 0700 becomes 0777, while 0644
  // becomes 0666.
  if (!S_ISDIR(st.st_mode) && (st.st_mode & S_IXUSR)) mode |= 0111;
  chmod(path.c_str(), mode);
}

}  // namespace

void OpenUpTree(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  OpenUp(path);
  if (!fs::is_directory(path, ec)) return;
  for (const auto& entry : fs::recursive_directory_iterator(path, ec))
    OpenUp(entry.path().string());
}

}  // namespace reliability
