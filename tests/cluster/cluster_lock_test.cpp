// A process on machine A holds the base lock of a JAM and of a Squish user
// base for longer than the lock retries last, while a posting run on
// machine B posts into each: the lock reaches B through the volume, so each
// run waits the retries out, logs "Error saving Message..." and keeps the
// receipt under a backup name; the locked bases are byte for byte as they
// were, and the charge summary, whose base is not locked, is posted. (*.MSG
// takes no base lock.) Both formats in one test, at once, so the suite
// waits the retries once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "tests/cluster/cluster_machines.h"
#include "tests/posted_reports.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/packed_base.h"
#include "tests/testkit/child_process.h"
#include "tests/testkit/temp_dir.h"

namespace cluster {

namespace {

using cluster::ClusterTest;
using reliability::Installation;

const char kLetters[] = {'J', 'S'};

class ClusterLock : public ClusterTest {};

TEST_F(ClusterLock, LockHeldOnOneMachineKeepsTheOtherOutPastTheRetries) {
  const int a = 0, b = 1;
  std::vector<std::unique_ptr<Installation>> install;
  std::vector<std::string> main_files, before;
  for (char letter : kLetters) {
    const std::string name = reliability::FormatName(letter);
    std::filesystem::create_directories(Local(b) + "/" + name);
    install.push_back(std::make_unique<Installation>(Local(b) + "/" + name, letter, letter, true,
                                                     true, shared_.On(b) + "/" + name));
    install.back()->WriteReport("RECEIPT.1", rvquil_test::kReceipt);
    install.back()->WriteReport("LASTCHG.1", rvquil_test::kLastCharge);
    // The user base as machine A reaches it.
    const std::string users_on_a = shared_.On(a) + "/" + name + "/users";
    main_files.push_back(
        testkit::FindHostFile(users_on_a, letter == 'J' ? "USERS.JHR" : "USERS.SQD"));
    ASSERT_FALSE(main_files.back().empty()) << users_on_a;
    before.push_back(reliability::PackBase(letter, users_on_a));
  }

  testkit::ChildProcess holder([&](testkit::ChildProcess& me) {
    std::vector<dos::Handle> handles;
    for (const std::string& file : main_files) {
      dos::Handle handle = dos::kNoHandle;
      if (dos::OpenFile(file, 0x42, handle) != 0) return 1;
      if (dos::LockRegion(handle, 0, 1) != 0) return 2;
      handles.push_back(handle);
    }
    me.SendToParent('l');
    me.ReadFromParent();  // until the runs are done
    return 0;
  });
  ASSERT_EQ(holder.ReadFromChild(), 'l');

  std::vector<reliability::Launch> launches;
  for (const auto& i : install) launches.push_back(i->PostLaunch(1));
  const int64_t start = reliability::NowMicros();
  std::vector<int> statuses = reliability::RunTogether(launches, 120);
  const double seconds = static_cast<double>(reliability::NowMicros() - start) / 1e6;
  holder.SendToChild('q');
  EXPECT_EQ(holder.Wait(), 0);
  // 150 attempts 100 ms apart: the runs waited the retries out.
  EXPECT_GE(seconds, 15.0);

  for (size_t at = 0; at < install.size(); ++at) {
    const char letter = kLetters[at];
    const Installation& i = *install[at];
    SCOPED_TRACE(reliability::FormatName(letter));
    const std::string out = i.Output();
    EXPECT_EQ(statuses[at], 0) << out;
    EXPECT_EQ(reliability::SanitizerReport(out), "");
    const std::string log = testkit::ReadHostFile(testkit::FindHostFile(i.dir(), "RVQUIL.LOG"));
    EXPECT_NE(log.find("Error saving Message..."), std::string::npos) << log;

    const std::string users_on_a = shared_.On(a) + "/" + reliability::FormatName(letter) + "/users";
    EXPECT_EQ(reliability::PackBase(letter, users_on_a), before[at]) << "the locked base changed";
    reliability::BaseReading users = reliability::ReadWholeBase(letter, i.UserBasePath());
    reliability::BaseReading sysop = reliability::ReadWholeBase(letter, i.SysopBasePath());
    ASSERT_TRUE(users.ok());
    EXPECT_TRUE(users.messages.empty());
    reliability::ReportFate receipt =
        reliability::FateOf(i.door(), "RECEIPT.1", rvquil_test::kReceipt, users);
    EXPECT_EQ(receipt.under_backup, 1);
    EXPECT_EQ(receipt.files(), 1) << "the receipt is kept once, under its backup name";
    EXPECT_FALSE(testkit::FindHostFile(i.door(), "RECEIPT.BAK").empty());
    EXPECT_EQ(reliability::FateOf(i.door(), "LASTCHG.1", rvquil_test::kLastCharge, sysop).messages,
              1);
    for (const std::string& path : {i.UserBasePath(), i.SysopBasePath()}) {
      std::vector<std::string> structure = cluster::StructureFindings(letter, path);
      EXPECT_TRUE(structure.empty()) << path << ":\n" << reliability::JoinLines(structure);
    }
  }
  std::printf("[ lock     ] Jam and Squish: the runs on machine B gave up after %.1f s\n", seconds);
}

}  // namespace

}  // namespace cluster
