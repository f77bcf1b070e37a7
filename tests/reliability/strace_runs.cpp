/*
 * Wraps a launch in a strace command line and reads strace's call counts back. The counts of one
 * run can supply the call numbers at which later runs are killed, through kill_call and kill_at.
 */
#include "tests/reliability/strace_runs.h"

#include <unistd.h>

#include <sstream>

#include "tests/testkit/temp_dir.h"

namespace reliability {

std::string StraceProgram() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

Launch UnderStrace(const Launch& launch, const StraceOptions& options) {
  Launch traced = launch;
  // This is empty when strace is not installed, so check StraceProgram before starting the launch.
  traced.program = StraceProgram();
  std::vector<std::string> args = {"-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0"};
  if (!options.count_file.empty()) {
    args.insert(args.end(), {"-c", "-o", options.count_file});
  } else {
    args.insert(args.end(), {"-o", "/dev/null"});
  }
  if (!options.kill_call.empty()) {
    args.push_back("-e");
    args.push_back("inject=" + options.kill_call +
                   ":signal=KILL:when=" + std::to_string(options.kill_at));
  }
  if (options.skip_pauses && options.kill_call != "clock_nanosleep") {
    args.insert(args.end(), {"-e", "inject=clock_nanosleep:retval=0"});
  }
  for (const auto& [call, error] : options.failing_calls) {
    args.insert(args.end(), {"-e", "inject=" + call + ":error=" + error});
  }
  // Ends strace's own options, so that the program's arguments are not taken for them.
  args.push_back("--");
  args.push_back(launch.program);
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  traced.args = args;
  return traced;
}

std::map<std::string, int> ReadCallCounts(const std::string& count_file) {
  // "% time  seconds  usecs/call  calls  [errors]  syscall": the calls are
  // the fourth column, the name the last; the rule and total lines are not
  // calls.
  std::map<std::string, int> counts;
  std::istringstream in(testkit::ReadHostFile(count_file));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    // A row without errors has five fields and one with errors six; the calls stay in f[3] either
    // way.
    if (f.size() < 5 || f.back() == "total" || f.back() == "syscall") continue;
    // Drops the rule line, whose fourth field is dashes.
    if (f[3].find_first_not_of("0123456789") != std::string::npos) continue;
    counts[f.back()] += std::stoi(f[3]);
  }
  return counts;
}

}  // namespace reliability
