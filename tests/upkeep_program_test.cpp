// rvqmsg purge, pack and limits, the real binary on real bases of each
// format: what stays reads back byte for byte and check is clean after;
// refusals (bad input, a held lock, --dry-run) change nothing; a base the
// account may only read is read; a purge or a pack killed at every system
// call in turn (strace) leaves, once the next command has run, the old base
// or the new one, whole; a fix killed so loses nothing, and the next fix
// finishes it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "tests/reliability/program_runs.h"
#include "tests/reliability/strace_runs.h"
#include "tests/testkit/le_bytes.h"
#include "tests/testkit/run_program.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

namespace fs = std::filesystem;

testkit::ProgramResult Rvqmsg(const std::vector<std::string>& args, const std::string& input = "") {
  testkit::ProgramRun run;
  run.program = testkit::BinDir() + "/rvqmsg";
  run.args = args;
  run.input = input;
  run.timeout_seconds = 60;
  return testkit::RunProgram(run);
}

// Each message as show --raw and show --json give it, the number left out
// of the JSON (a renumber changes it).
std::map<std::string, std::string> Messages(const std::string& area) {
  std::map<std::string, std::string> shown;
  testkit::ProgramResult list = Rvqmsg({"list", area, "--json-lines"});
  EXPECT_EQ(list.exit_status, 0) << list.err;
  size_t at = 0;
  int ordinal = 0;
  while ((at = list.out.find("{\"number\":", at)) != std::string::npos) {
    at += 10;
    const std::string number = list.out.substr(at, list.out.find(',', at) - at);
    testkit::ProgramResult raw = Rvqmsg({"show", area, number, "--raw"});
    testkit::ProgramResult json = Rvqmsg({"show", area, number, "--json"});
    std::string j = json.out.substr(json.out.find(','));
    shown[std::to_string(++ordinal)] = raw.out + j;
  }
  return shown;
}

// A copy of a tree with the files' times: a fix judges a compose file by
// its age.
void CopyTree(const std::string& from, const std::string& to) {
  fs::copy(from, to, fs::copy_options::recursive);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
    fs::last_write_time(fs::path(to) / fs::relative(e.path(), from), e.last_write_time());
  }
}

std::map<std::string, std::string> FileBytes(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().string()] = testkit::ReadHostFile(e.path().string());
  }
  return files;
}

class UpkeepProgram : public ::testing::TestWithParam<char> {
 protected:
  std::string Area() const {
    const char letter = GetParam();
    return std::string(1, letter) + dir_.path() + (letter == 'F' ? "/base" : "/base/users");
  }
  void Post(int count) {
    for (int i = 1; i <= count; ++i) {
      testkit::ProgramResult r =
          Rvqmsg({"post", Area(), "--from", "Sysop", "--to", "Caller " + std::to_string(i),
                  "--subject", "Receipt " + std::to_string(i), "--create"},
                 "charged $" + std::to_string(i) + ".00\r\nline two\r\n");
      ASSERT_EQ(r.exit_status, 0) << r.err;
    }
  }
  // Deletes the message at ordinal position `ordinal` through the base.
  void DeleteMessage(int ordinal) {
    msgbase::RegisterAllFormats();
    msgbase::BaseHandle base;
    ASSERT_TRUE(msgbase::MakeBase(base, Area()));
    ASSERT_EQ(base->OpenBase(), 0);
    base->SeekFrom(1);
    for (int i = 1; i < ordinal; ++i) base->SeekNextMsg();
    ASSERT_TRUE(base->PositionValid());
    base->ReadHeader();
    base->DeleteMessage();
    EXPECT_TRUE(msgbase::CloseArea(base));
  }
  void ExpectClean() {
    testkit::ProgramResult check = Rvqmsg({"check", Area()});
    EXPECT_EQ(check.exit_status, 0) << check.out;
    EXPECT_EQ(check.out.find("warning:"), std::string::npos) << check.out;
  }

  // Kills the command args at every system call (up to a few invocations
  // of each call name), on a copy of the base as it stands now each time.
  // judge runs after each kill; the name is the sweep's, for its counts.
  template <typename Judge>
  void SweepKills(const std::string& name, const std::vector<std::string>& args, Judge judge) {
    if (reliability::StraceProgram().empty()) GTEST_SKIP() << "no strace";
    const std::string seed = work_.path() + "/seed";
    CopyTree(dir_.path(), seed);
    auto reset = [&] {
      fs::remove_all(dir_.path());
      CopyTree(seed, dir_.path());
    };
    reliability::Launch command;
    command.program = testkit::BinDir() + "/rvqmsg";
    command.args = args;
    command.output_file = seed + ".out";
    reset();
    reliability::StraceOptions counting;
    counting.count_file = seed + ".counts";
    ASSERT_EQ(reliability::WaitProgram(
                  reliability::StartProgram(reliability::UnderStrace(command, counting))),
              0);
    int points = 0;
    int killed = 0;
    for (const auto& [call, count] : reliability::ReadCallCounts(counting.count_file)) {
      const int step = count > 8 ? count / 8 : 1;
      for (int at = 1; at <= count; at += step) {
        reset();
        reliability::StraceOptions o;
        o.kill_call = call;
        o.kill_at = at;
        const int status = reliability::WaitProgram(
            reliability::StartProgram(reliability::UnderStrace(command, o)));
        ++points;
        if (status == 128 + 9) ++killed;
        SCOPED_TRACE(call + "#" + std::to_string(at));
        judge();
      }
    }
    RecordProperty("kill_points", points);
    std::cout << name << " kill sweep " << GetParam() << ": " << points << " points, " << killed
              << " killed\n";
    EXPECT_GT(killed, 10);
  }
  // The messages after the kill, once the next command ran, are the old
  // base's or the new one's, whole, and check is clean.
  void SweepRewrite(const std::string& name, const std::vector<std::string>& args) {
    const std::map<std::string, std::string> old_base = Messages(Area());
    const std::string seed = work_.path() + "/before";
    fs::copy(dir_.path(), seed, fs::copy_options::recursive);
    ASSERT_EQ(Rvqmsg(args).exit_status, 0);
    const std::map<std::string, std::string> new_base = Messages(Area());
    fs::remove_all(dir_.path());
    fs::copy(seed, dir_.path(), fs::copy_options::recursive);
    SweepKills(name, args, [&] {
      const std::map<std::string, std::string> now = Messages(Area());
      EXPECT_TRUE(now == old_base || now == new_base) << now.size() << " messages";
      ExpectClean();
    });
  }

  testkit::TempDir dir_;
  testkit::TempDir work_;  // what a test keeps beside the bases
};

TEST_P(UpkeepProgram, PurgeKeepsTheNewestByteForByte) {
  Post(6);
  std::map<std::string, std::string> before = Messages(Area());
  ASSERT_EQ(before.size(), 6u);
  testkit::ProgramResult r = Rvqmsg({"purge", Area(), "--keep", "4", "--json"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("\"purged\":2"), std::string::npos) << r.out;
  std::map<std::string, std::string> after = Messages(Area());
  ASSERT_EQ(after.size(), 4u);
  for (int i = 1; i <= 4; ++i) {
    // The number is left out of what is compared: JAM and Squish keep it,
    // *.MSG too (purge does not renumber).
    EXPECT_EQ(after[std::to_string(i)], before[std::to_string(i + 2)]) << i;
  }
  ExpectClean();
  // A second purge finds nothing to do.
  r = Rvqmsg({"purge", Area(), "--keep", "4"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.out.find("nothing to do"), std::string::npos) << r.out;
}

TEST_P(UpkeepProgram, PackGivesBackDeletedSpaceAndRenumbersMsg) {
  Post(5);
  DeleteMessage(2);
  std::map<std::string, std::string> before = Messages(Area());
  ASSERT_EQ(before.size(), 4u);
  std::vector<std::string> args = {"pack", Area()};
  if (GetParam() == 'F') args.push_back("--renumber");
  testkit::ProgramResult r = Rvqmsg(args);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(Messages(Area()), before);
  ExpectClean();
  testkit::ProgramResult list = Rvqmsg({"list", Area()});
  if (GetParam() == 'F') {
    EXPECT_NE(list.out.find("\n    4 "), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("\n    5 "), std::string::npos) << list.out;
  } else {
    EXPECT_NE(list.out.find("\n    5 "), std::string::npos) << list.out;  // numbers stay
  }
}

TEST_P(UpkeepProgram, RefusalsChangeNothing) {
  Post(4);
  const std::map<std::string, std::string> files = FileBytes(dir_.path());
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {{"purge", Area(), "--keep", "1", "--dry-run"}, 0},
      {{"purge", Area(), "--keep", "0"}, 2},
      {{"purge", Area(), "--days", "x"}, 2},
      {{"purge", Area() + "x"}, 2},
      {{"limits", Area(), "--max", "5", "--dry-run"}, GetParam() == 'S' ? 0 : 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    EXPECT_EQ(Rvqmsg(c.args).exit_status, c.status);
    EXPECT_EQ(FileBytes(dir_.path()), files);
  }
  testkit::ProgramResult renumber = Rvqmsg({"pack", Area(), "--renumber"});
  EXPECT_EQ(renumber.exit_status, GetParam() == 'F' ? 0 : 2) << renumber.err;
  testkit::ProgramResult limits = Rvqmsg({"limits", Area(), "--max", "7"});
  EXPECT_EQ(limits.exit_status, GetParam() == 'S' ? 0 : 2) << limits.err;
}

TEST_P(UpkeepProgram, AHeldLockIsReportedAndNothingChanges) {
  if (GetParam() == 'F') GTEST_SKIP() << "*.MSG bases have no lock";
  Post(4);
  const std::map<std::string, std::string> files = FileBytes(dir_.path());
  msgbase::RegisterAllFormats();
  msgbase::BaseHandle holder;
  ASSERT_TRUE(msgbase::MakeBase(holder, Area()));
  ASSERT_EQ(holder->OpenBase(), 0);
  ASSERT_TRUE(holder->LockBase());
  testkit::ProgramResult r = Rvqmsg({"purge", Area(), "--keep", "1"});  // ~15 s of retries
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("locked"), std::string::npos) << r.err;
  EXPECT_TRUE(holder->UnlockBase());
  EXPECT_TRUE(msgbase::CloseArea(holder));
  EXPECT_EQ(FileBytes(dir_.path()), files);
}

TEST_P(UpkeepProgram, ReadingNeedsReadAccessOnly) {
  Post(3);
  reliability::OpenUpTree(dir_.path());
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_.path())) {
    if (e.is_regular_file())
      fs::permissions(e.path(),
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list", Area()},
                                               {"show", Area(), "1"},
                                               {"scan", Area(), "Caller 1"},
                                               {"check", Area()},
                                               {"lastread", Area(), "0"}}) {
    SCOPED_TRACE(args[0]);
    reliability::Launch launch;
    launch.program = testkit::BinDir() + "/rvqmsg";
    launch.args = args;
    launch.output_file = work_.path() + "/out-" + args[0] + ".txt";
    launch.user_id = 65534;
    const int status = reliability::WaitProgram(reliability::StartProgram(launch));
    EXPECT_EQ(status, 0) << testkit::ReadHostFile(launch.output_file);
  }
}

// Kills at every system call of a purge, a pack and a fix, each followed
// by a list, which finishes a swap that was cut.
TEST_P(UpkeepProgram, APurgeKilledAnywhereLeavesTheOldBaseOrTheNew) {
  Post(5);
  DeleteMessage(3);
  SweepRewrite("purge", {"purge", Area(), "--keep", "2"});
}

TEST_P(UpkeepProgram, APackKilledAnywhereLeavesTheOldBaseOrTheNew) {
  Post(5);
  DeleteMessage(2);
  DeleteMessage(3);
  std::vector<std::string> pack = {"pack", Area()};
  if (GetParam() == 'F') pack.emplace_back("--renumber");
  SweepRewrite("pack", pack);
}

// A fix writes in place: killed anywhere, every message reads as before,
// and the next fix finishes the repair.
TEST_P(UpkeepProgram, AFixKilledAnywhereLosesNothingAndTheNextFixFinishes) {
  Post(5);
  const std::map<std::string, std::string> before = Messages(Area());
  const std::string dir = dir_.path() + "/base";
  switch (GetParam()) {
    case 'F':  // compose files of writers long gone
      for (const char* name : {"12345678", "23456789"}) {
        testkit::WriteHostFile(dir + "/" + name, std::string(300, 'x'));
        fs::last_write_time(dir + "/" + name,
                            fs::file_time_type::clock::now() - std::chrono::hours(3));
      }
      break;
    case 'J': {  // a count ahead, a wrong recipient CRC, an entry of zeros
      const std::string jhr = testkit::FindHostFile(dir, "users.jhr");
      const std::string jdx = testkit::FindHostFile(dir, "users.jdx");
      std::string header = testkit::ReadHostFile(jhr);
      testkit::Put32(header, 12, 9);
      testkit::WriteHostFile(jhr, header);
      std::string index = testkit::ReadHostFile(jdx);
      testkit::Put32(index, 8, 0x12345678);
      testkit::WriteHostFile(jdx, index + std::string(8, '\0'));
      break;
    }
    default: {  // an index entry left after num_msg, a wrong hash
      const std::string sqi = testkit::FindHostFile(dir, "users.sqi");
      std::string index = testkit::ReadHostFile(sqi);
      testkit::Put32(index, 20, 0x12345678);
      testkit::WriteHostFile(sqi, index + index.substr(index.size() - 12));
    }
  }
  ASSERT_NE(Rvqmsg({"check", Area()}).out.find("fix:"), std::string::npos);
  SweepKills("fix", {"fix", Area()}, [&] {
    const testkit::ProgramResult again = Rvqmsg({"fix", Area()});
    EXPECT_EQ(again.exit_status, 0) << again.out;
    EXPECT_EQ(Messages(Area()), before);
    ExpectClean();
  });
}

INSTANTIATE_TEST_SUITE_P(EachFormat, UpkeepProgram, ::testing::Values('F', 'J', 'S'),
                         [](const ::testing::TestParamInfo<char>& param) {
                           return msgbase::BaseFormatTag(*msgbase::FindBaseFormat(param.param));
                         });

}  // namespace

}  // namespace rvquil_test
