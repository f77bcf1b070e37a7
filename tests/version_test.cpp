// --version of the real rvquil and rvqmsg: "Ravenquill 1.01" on standard
// output, exit status 0, nothing else done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testkit/run_program.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

TEST(Version, BothProgramsTellItAndDoNothingElse) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"rvquil", {"--version"}},
      {"rvquil", {"-N5", "--version", "-S"}},  // neither a posting run nor setup
      {"rvqmsg", {"--version"}},
      {"rvqmsg", {"list", "J/nowhere/base", "--version"}},
  };
  testkit::TempDir dir;
  for (const Case& c : cases) {
    std::string trace = c.program;
    for (const std::string& a : c.args) trace += " " + a;
    SCOPED_TRACE(trace);
    // A copy, so that a file the program made would show in its directory.
    const std::string copy = testkit::CopyProgram(c.program, dir.path());
    testkit::ProgramRun run;
    run.program = copy;
    run.args = c.args;
    run.cwd = dir.path();
    run.timeout_seconds = 60;
    testkit::ProgramResult r = testkit::RunProgram(run);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "Ravenquill 1.01\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testkit::ListHostDir(dir.path()), std::vector<std::string>{c.program});
    std::filesystem::remove(copy);
  }
}

}  // namespace

}  // namespace rvquil_test
