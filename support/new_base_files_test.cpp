/*
 * Runs CreateBaseFiles on a table of starting directories and compares the whole directory
 * afterwards, names and bytes, with what the row expects. Each row works in a numbered directory
 * of its own under one temporary directory, so no row sees another's files. A refused side file
 * comes from a fault armed in the dos layer; that state outlives a single call, so it is cleared
 * around each test and on both sides of each creation.
 */
#include "support/new_base_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_faults.h"
#include "tests/testkit/temp_dir.h"

namespace support {

namespace {

using testkit::ListHostDir;
using testkit::ReadHostFile;
using testkit::WriteHostFile;

class NewBaseFiles : public ::testing::Test {
 protected:
  void SetUp() override { dos::ClearFaults(); }
  void TearDown() override { dos::ClearFaults(); }

  testkit::TempDir dir_;
};

TEST_F(NewBaseFiles, MakeTheBaseOnceAndNeverOverAnother) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> before;  // files there already
    SideFiles sides;
    bool side_refused;  // the first side file cannot be made
    uint16_t code;
    // Must be listed in the order ListHostDir gives, since the names are compared as a sequence:
    // area.ma stands before area.s1.
    std::vector<std::pair<std::string, std::string>> after;  // every file afterwards
  } cases[] = {
      {"a new base: empty side files, the main file with its head",
       {},
       SideFiles::kMustBeMade,
       false,
       0,
       {{"area.ma", "HEAD"}, {"area.s1", ""}, {"area.s2", ""}}},
      {"side files there already stay as they are",
       {{"area.s1", "one"}},
       SideFiles::kMustBeMade,
       false,
       0,
       {{"area.ma", "HEAD"}, {"area.s1", "one"}, {"area.s2", ""}}},
      {"a main file another node made stands",
       {{"area.ma", "theirs"}, {"area.s1", "1"}, {"area.s2", "2"}},
       SideFiles::kMustBeMade,
       false,
       0,
       {{"area.ma", "theirs"}, {"area.s1", "1"}, {"area.s2", "2"}}},
      {"a side file that must be made and cannot: no base",
       {},
       SideFiles::kMustBeMade,
       true,
       5,
       {}},
      {"a side file made when possible: the base all the same",
       {},
       SideFiles::kMadeWhenPossible,
       true,
       0,
       {{"area.ma", "HEAD"}, {"area.s2", ""}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = dir_ / ("case" + std::to_string(++n));
    const std::string mail = dir + "/mail";
    // Without files to put there the directory stays unmade, so CreateBaseFiles has to make both
    // missing levels, such as case1 and case1/mail.
    if (!c.before.empty()) {
      ASSERT_TRUE(std::filesystem::create_directories(mail));
      for (const auto& [name, bytes] : c.before) WriteHostFile(mail + "/" + name, bytes);
    }
    dos::ClearFaults();
    // The 5 armed here is the code the kMustBeMade row expects back; under kMadeWhenPossible the
    // same refusal ends in 0 and area.s2 is still made.
    if (c.side_refused) dos::ArmFault({dos::FileCall::kOpen, "area.s1", 1, 5, true});
    EXPECT_EQ(CreateBaseFiles(mail + "/area", {".s1", ".s2"}, c.sides, ".ma", "HEAD", 4), c.code);
    dos::ClearFaults();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : c.after) {
      names.push_back(name);
      EXPECT_EQ(ReadHostFile(mail + "/" + name), bytes) << name;
    }
    // No temporary name is left behind, and the missing directories were made.
    EXPECT_EQ(ListHostDir(mail), names);
  }
}

}  // namespace

}  // namespace support
