// Where the real rvquil keeps RVQUIL.DAT and RVQUIL.LOG: in the directory of
// the path it was started by, so that door directories holding a symlink to
// one installed program each keep their own files; when started through
// PATH, beside the executable itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/posted_reports.h"
#include "tests/rvquil_program.h"

namespace rvquil_test {
namespace {

class ProgramDirectoryTest : public ProgramDir {
 protected:
  ProgramDirectoryTest() {
    // One installed program, and door directories that link to it.
    std::filesystem::create_directories(Path("opt/bin"));
    std::filesystem::rename(exe_, installed_);
    for (const char* door : {"bbs/node1", "bbs/node2", "bbs/node3"}) {
      std::filesystem::create_directories(Path(door));
    }
    std::filesystem::create_symlink(installed_, Path("bbs/node1/rvquil"));
    std::filesystem::create_symlink("../../opt/bin/rvquil", Path("bbs/node2/rvquil"));
    std::filesystem::create_symlink(installed_, Path("bbs/node3/rvquil"));
  }

  void WriteConfigIn(const std::string& dir, const std::string& sysop) const {
    app::PostConfig c = MsgConfig();
    c.SysopName = sysop;
    testkit::WriteHostFile(Path(dir + "/RVQUIL.DAT"), RecordBytes(c));
  }

  // program as argv[0] unless started_as says otherwise; cwd relative to the test's directory.
  testkit::ProgramResult Start(const std::string& program, const std::vector<std::string>& args,
                               const std::string& cwd = "", const std::string& started_as = "",
                               const std::string& keys = "") const {
    testkit::ProgramRun run;
    run.program = program;
    run.argv0 = started_as;
    run.args = args;
    run.cwd = cwd.empty() ? dir_.path() : Path(cwd);
    run.input = keys;
    run.timeout_seconds = 60;
    return testkit::RunProgram(run);
  }

  std::vector<std::string> Files(const std::string& dir) const {
    return testkit::ListHostDir(Path(dir));
  }

  const std::string installed_ = Path("opt/bin/rvquil");
};

TEST_F(ProgramDirectoryTest, EachDoorDirectoryWithALinkKeepsItsOwnFiles) {
  WriteConfigIn("bbs/node1", "Jane Sysop");
  WriteConfigIn("bbs/node2", "Joe Sysop");
  WriteReport("LASTCHG.1", kLastCharge);
  WriteReport("LASTCHG.2", kLastCharge);

  // By the link's absolute path, and by a relative path from the door directory.
  testkit::ProgramResult one = Start(Path("bbs/node1/rvquil"), {"-N1"});
  EXPECT_EQ(one.exit_status, 0) << one.err;
  testkit::ProgramResult two = Start("./rvquil", {"-N2"}, "bbs/node2");
  EXPECT_EQ(two.exit_status, 0) << two.err;

  // The node lock lives beside the log, in each door directory too.
  const std::vector<std::string> own = {"RVQUIL.DAT", "rvquil", "rvquil.lck", "rvquil.log"};
  EXPECT_EQ(Files("bbs/node1"), own);
  EXPECT_EQ(Files("bbs/node2"), own);
  EXPECT_EQ(Files("opt/bin"), std::vector<std::string>{"rvquil"});
  const std::vector<StoredMessage> sysop = Messages(Path("mail/sysop"));
  ASSERT_EQ(sysop.size(), 2u);
  EXPECT_EQ(sysop[0].recipient, "Jane Sysop");  // each run read its own RVQUIL.DAT
  EXPECT_EQ(sysop[1].recipient, "Joe Sysop");
  EXPECT_TRUE(DoorFiles().empty());
}

TEST_F(ProgramDirectoryTest, SetupByTheLinkMakesTheFileInTheDoorDirectory) {
  // "Recreate?" answered Yes, then Esc leaves the form: a zero record.
  testkit::ProgramResult r = Start(Path("bbs/node3/rvquil"), {"-S"}, "", "", "y" + kEsc);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(testkit::ReadHostFile(Path("bbs/node3/rvquil.dat")), std::string(301, '\0'));
  EXPECT_EQ(Files("opt/bin"), std::vector<std::string>{"rvquil"});
}

TEST_F(ProgramDirectoryTest, StartedThroughPathItKeepsItsFilesBesideTheExecutable) {
  // A shell that finds "rvquil" in PATH starts it with argv[0] "rvquil".
  testkit::ProgramResult r =
      Start(Path("bbs/node1/rvquil"), {"-S"}, "bbs/node1", "rvquil", "y" + kEsc);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(Files("opt/bin"), (std::vector<std::string>{"rvquil", "rvquil.dat"}));
  EXPECT_EQ(Files("bbs/node1"), std::vector<std::string>{"rvquil"});
}

}  // namespace
}  // namespace rvquil_test
