// Two machines sharing one network volume, as tests/cluster/run_cluster.sh
// sets them up: each mounts the volume at a path of its own (given in
// RVQ_CLUSTER_MOUNT_A and RVQ_CLUSTER_MOUNT_B) and keeps its programs and
// reports on its own local disk. Only the bases live on the volume.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/reliability/base_judge.h"
#include "tests/reliability/program_runs.h"
#include "tests/reliability/savers.h"
#include "tests/testkit/temp_dir.h"

namespace cluster {

inline constexpr int kMachines = 2;
// "A" and "B", for messages and directory names.
std::string MachineName(int machine);

// The mount point of the volume on a machine; empty when the test runs
// outside the cluster driver.
std::string MountOf(int machine);

// A fresh directory on the volume, made through machine A's mount and
// removed with everything in it when the object goes; On(m) is the same
// directory as machine m reaches it.
class SharedDir {
 public:
  SharedDir();
  ~SharedDir();
  SharedDir(const SharedDir&) = delete;
  SharedDir& operator=(const SharedDir&) = delete;

  bool made() const { return !name_.empty(); }
  std::string On(int machine) const { return MountOf(machine) + "/" + name_; }

 private:
  std::string name_;
};

// Every case has a shared directory and, per machine, a local directory.
// Parameterised cases add ::testing::WithParamInterface<char> (the format).
class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  std::string Local(int machine) const { return local_ / MachineName(machine); }

  // The base of the save cases, base/ in the shared directory, as machine m
  // reaches it (as SetBasePath takes it); CreateSharedBase makes it empty,
  // without a limit on the number of messages.
  std::string BaseOn(char letter, int machine) const;
  void CreateSharedBase(char letter) const;
  // rvqsaver for writer on machine m, saving into BaseOn(letter, m) from
  // m's local directory; its answers go to ResultsOf(m, writer).
  reliability::Launch Saver(char letter, int machine, int writer, int count, bool keep_open) const;
  std::string ResultsOf(int machine, int writer) const;
  // Reads the base through each machine's mount and judges what it holds
  // against the writers' answers, then checks its structure once (what the
  // checks read, both machines read alike); findings fail the test. The
  // judgement is the same through both.
  reliability::SaveJudgement JudgeSharedBase(
      char letter, const std::map<int, reliability::SaverAnswers>& answers,
      const reliability::DiskCheck& check = {}) const;

  SharedDir shared_;
  testkit::TempDir local_;
};

// Findings of the structure checks of the base at base_path (reached
// through some machine's mount): the disk check, and when it is strict also
// `rvqmsg check` of the built program.
std::vector<std::string> StructureFindings(char letter, const std::string& base_path,
                                           const reliability::DiskCheck& check = {});

}  // namespace cluster
