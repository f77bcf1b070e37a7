// rvquil run by a user who may not write RVQUIL.DAT or the program
// directory. Root may write anything, so the program is run as the
// unprivileged nobody account (setpriv) in a temporary program directory
// that account may enter. A posting run only reads RVQUIL.DAT; setup needs
// to write it and says so before it shows anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/posted_reports.h"
#include "tests/reliability/program_runs.h"
#include "tests/rvquil_program.h"

namespace rvquil_test {
namespace {

const char kSetpriv[] = "/usr/bin/setpriv";

class PermissionsTest : public ProgramDir {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    if (access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  }

  // Everything open to nobody, except the program directory itself, which
  // stays root's (nobody may read it but make nothing in it) when shut.
  void OpenUp(bool program_dir_shut) const {
    reliability::OpenUpTree(dir_.path());
    if (program_dir_shut) {
      ASSERT_TRUE(reliability::SetMode(dir_.path(), 0755));
    }
  }

  testkit::ProgramResult RunAsNobody(const std::vector<std::string>& args,
                                     const std::string& keys = "") {
    std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups", exe_};
    all.insert(all.end(), args.begin(), args.end());
    return Run(all, keys, kSetpriv);
  }
};

TEST_F(PermissionsTest, AReadOnlyConfigurationServesEveryPostingRun) {
  WriteConfig(MsgConfig());
  WriteReport("RECEIPT.1", "Caller......: John Caller\r\n");
  WriteReport("LASTCHG.1", "charge\r\n");
  OpenUp(false);
  ASSERT_TRUE(reliability::SetMode(Path("RVQUIL.DAT"), 0444));
  testkit::ProgramResult r = RunAsNobody({"-N1"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(RunLines(LogLines()), BothPostedLines());
  EXPECT_EQ(Messages(Path("mail/users")).size(), 1u);
  EXPECT_EQ(Messages(Path("mail/sysop")).size(), 1u);
  EXPECT_EQ(ConfigBytes(), RecordBytes(MsgConfig()));
}

// A report the run may not read says so, with the system's reason, and
// stays as it is; root would have read it.
TEST_F(PermissionsTest, AnUnreadableReportIsNamedWithTheSystemsReason) {
  WriteConfig(MsgConfig());
  WriteReport("RECEIPT.1", "Caller......: John Caller\r\n");
  WriteReport("LASTCHG.1", "charge\r\n");
  OpenUp(false);
  ASSERT_TRUE(reliability::SetMode(Path("door/RECEIPT.1"), 0600));
  testkit::ProgramResult r = RunAsNobody({"-N1"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(RunLines(LogLines()), Joined({{": Reading RECEIPT.1 ...", "! Error opening RECEIPT.1",
                                           ReasonLine(Path("door/RECEIPT.1"), "Permission denied")},
                                          ChargePostedLines(),
                                          {": Finished!"}}));
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.1"});
  EXPECT_EQ(Messages(Path("mail/users")).size(), 0u);
}

// Setup would only fail at its very end, after the sysop filled in the
// form: it says at once that it cannot write the file, and asks nothing.
// The keys would answer Yes to "Recreate?" and fill in a name.
struct RefusedCase {
  const char* name;
  bool config_there;  // a read-only RVQUIL.DAT; else none, in a shut directory
  bool posting;       // a posting run that falls back to setup; else -S
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedSetupTest : public PermissionsTest,
                         public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSetupTest, SaysItCannotWriteAndExitsWithFive) {
  const RefusedCase& c = GetParam();
  if (c.config_there) WriteConfig(MsgConfig());
  // In a shut program directory nobody could make the log: one is there.
  if (c.posting) testkit::WriteHostFile(Path("rvquil.log"), "");
  WriteReport("RECEIPT.1", "Caller......: John Caller\r\n");
  OpenUp(!c.config_there);
  if (c.config_there) {
    ASSERT_TRUE(reliability::SetMode(Path("RVQUIL.DAT"), 0444));
  }
  const std::string config = Path(c.config_there ? "RVQUIL.DAT" : "rvquil.dat");
  testkit::ProgramResult r =
      RunAsNobody({c.posting ? "-N1" : "-S"}, "y" + kDown + kEnter + "x" + kEnter + kEsc + "y");
  EXPECT_EQ(r.exit_status, 5) << r.err;
  EXPECT_EQ(r.err, "rvquil: cannot write " + config + "\n");
  EXPECT_EQ(r.out, "");
  if (c.config_there) {
    EXPECT_EQ(ConfigBytes(), RecordBytes(MsgConfig()));
  } else {
    EXPECT_FALSE(testkit::HostFileExists(config));
  }
  if (c.posting) {
    EXPECT_EQ(RunLines(LogLines()),
              (Lines{"! Error opening RVQUIL.DAT... Running SETUP.", "! cannot write " + config}));
  } else {
    EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.log")));
  }
  EXPECT_EQ(DoorFiles(), Lines{"RECEIPT.1"});
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSetupTest,
                         ::testing::Values(RefusedCase{"SetupModeWithAReadOnlyFile", true, false},
                                           RefusedCase{"SetupModeInAShutDirectory", false, false},
                                           RefusedCase{"PostingRunInAShutDirectory", false, true}),
                         [](const ::testing::TestParamInfo<RefusedCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace rvquil_test
