/*
 * Gives the cluster tests one directory on a shared volume, reached through two mounts, and the
 * steps they take on it. The mount points come from the environment, and only the directory's bare
 * name is stored, so each path is built from a machine's mount plus that name. SetUp must pass
 * before a base is created; savers then write to it through either mount, and judging reads it
 * back through both.
 */
#include "tests/cluster/cluster_machines.h"

#include <cstdlib>
#include <filesystem>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "tests/testkit/run_program.h"

namespace cluster {

std::string MachineName(int machine) { return machine == 0 ? "A" : "B"; }

std::string MountOf(int machine) {
  const char* value = std::getenv(machine == 0 ? "RVQ_CLUSTER_MOUNT_A" : "RVQ_CLUSTER_MOUNT_B");
  // A std::string must not be built from a null pointer, so an unset variable becomes the empty
  // string.
  return value != nullptr ? value : "";
}

SharedDir::SharedDir() {
  if (MountOf(0).empty() || MountOf(1).empty()) return;
  std::string pattern = MountOf(0) + "/rvq-XXXXXX";
  // mkdtemp replaces the X's in pattern in place. If it fails, name_ stays empty and made() is
  // false, which SetUp turns into a test failure.
  if (mkdtemp(pattern.data()) != nullptr) name_ = std::filesystem::path(pattern).filename();
}

SharedDir::~SharedDir() {
  std::error_code ignored;  // a failed clean-up must not fail the test
  // Without made(), an empty name_ would make On(0) the mount point itself, and everything on the
  // volume would be removed.
  if (made() && std::getenv("RVQ_CLUSTER_KEEP") == nullptr)
    std::filesystem::remove_all(On(0), ignored);
}

void ClusterTest::SetUp() {
  msgbase::RegisterAllFormats();
  ASSERT_TRUE(shared_.made())
      << "no shared volume: RVQ_CLUSTER_MOUNT_A and _B must name its two mounts (make cluster)";
  // The volume shows the directory machine A made to machine B at once.
  ASSERT_TRUE(std::filesystem::is_directory(shared_.On(1))) << shared_.On(1);
  for (int m = 0; m < kMachines; ++m) std::filesystem::create_directories(Local(m));
}

std::string ClusterTest::BaseOn(char letter, int machine) const {
  return reliability::BasePathIn(letter, shared_.On(machine) + "/base");
}

// A failed ASSERT returns from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void ClusterTest::CreateSharedBase(char letter) const {
  std::filesystem::create_directories(shared_.On(0) + "/base");
  msgbase::BaseHandle base;
  ASSERT_TRUE(msgbase::MakeBase(base, std::string(1, letter) + BaseOn(letter, 0)));
  ASSERT_EQ(base->CreateBase(0, 0), 0);
}

// Two writers on one machine need different numbers, or they would share this file.
std::string ClusterTest::ResultsOf(int machine, int writer) const {
  return Local(machine) + "/results-" + std::to_string(writer) + ".txt";
}

reliability::Launch ClusterTest::Saver(char letter, int machine, int writer, int count,
                                       bool keep_open) const {
  reliability::Launch l;
  l.program = testkit::BinDir() + "/rvqsaver";
  l.args = {std::string(1, letter) + BaseOn(letter, machine), std::to_string(writer),
            std::to_string(count), keep_open ? "keep" : "reopen", ResultsOf(machine, writer)};
  // Spill files of long JAM texts go to the current directory: the local disk.
  l.cwd = Local(machine);
  l.output_file = Local(machine) + "/saver-" + std::to_string(writer) + ".out";
  return l;
}

reliability::SaveJudgement ClusterTest::JudgeSharedBase(
    char letter, const std::map<int, reliability::SaverAnswers>& answers,
    const reliability::DiskCheck& check) const {
  reliability::SaveJudgement judged;
  for (int m = 0; m < kMachines; ++m) {
    SCOPED_TRACE("read through machine " + MachineName(m));
    // Each pass overwrites judged, so the caller gets machine B's judgement; A's findings surface
    // only through the EXPECT below.
    judged =
        reliability::JudgeSaves(reliability::ReadWholeBase(letter, BaseOn(letter, m)), answers);
    EXPECT_TRUE(judged.findings.empty()) << reliability::JoinLines(judged.findings);
  }
  std::vector<std::string> structure = StructureFindings(letter, BaseOn(letter, 1), check);
  EXPECT_TRUE(structure.empty()) << reliability::JoinLines(structure);
  return judged;
}

std::vector<std::string> StructureFindings(char letter, const std::string& base_path,
                                           const reliability::DiskCheck& check) {
  std::vector<std::string> findings = reliability::CheckBaseOnDisk(letter, base_path, check);
  // Either allowance alone skips the strict program check: {true, false} does so just as {true,
  // true} does.
  if (check.allow_stray_files || check.allow_lagging_counters) return findings;
  testkit::ProgramRun run;
  run.program = testkit::BinDir() + "/rvqmsg";
  run.args = {"check", std::string(1, letter) + base_path};
  testkit::ProgramResult result = testkit::RunProgram(run);
  if (result.exit_status != 0) {
    findings.push_back("rvqmsg check answered " + std::to_string(result.exit_status) + ":\n" +
                       result.out + result.err);
  }
  return findings;
}

}  // namespace cluster
