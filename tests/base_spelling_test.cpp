// The real rvquil and rvqmsg on bases whose files other tools spelled in
// their own letter case: the base is found and written to, never twinned
// by a new base beside it; a base under two spellings is named in the log
// and by rvqmsg check; a Squish base named after its echo tag keeps its
// dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "tests/reliability/base_judge.h"
#include "tests/rvquil_program.h"
#include "tests/testkit/run_program.h"

namespace rvquil_test {
namespace {

using Names = std::vector<std::string>;

testkit::ProgramResult Rvqmsg(const std::vector<std::string>& args) {
  testkit::ProgramRun run;
  run.program = testkit::BinDir() + "/rvqmsg";
  run.args = args;
  run.timeout_seconds = 60;
  return testkit::RunProgram(run);
}

struct Format {
  char letter;
  uint8_t type;
  Names extensions;  // as this program creates them
};

const Format kJam{'J', app::kBaseTypeJam, {".jdt", ".jdx", ".jhr", ".jlr"}};
const Format kSquish{'S', app::kBaseTypeSquish, {".sqd", ".sqi", ".sql"}};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

// The names of the base's files with the stem and the extension spelled so.
Names Spelled(const Format& f, const std::string& stem, bool upper_extension) {
  Names names;
  for (const std::string& ext : f.extensions) {
    names.push_back(stem + (upper_extension ? Upper(ext) : ext));
  }
  return names;
}

class BaseSpellingTest : public ProgramDir {
 protected:
  void SetUp() override { msgbase::RegisterAllFormats(); }
  std::string Users() const { return Path("mail/users"); }
  // The user base made by a first run, then spelled by another tool.
  void MakeUserBase(const Format& f) {
    WriteConfig(SampleConfig(Path(""), f.type, app::kBaseTypeMsg));
    ASSERT_TRUE(PostSampleReports(1));
    ASSERT_EQ(testkit::ListHostDir(Users()), Spelled(f, "users", false));
  }
  size_t MessagesIn(const Format& f, const std::string& stem) const {
    const reliability::BaseReading r = reliability::ReadWholeBase(f.letter, Users() + "/" + stem);
    EXPECT_EQ(r.open_status, 0);
    return r.messages.size();
  }
};

// USERS.sqd is how the most used C message-base library names a base whose
// path is upper case; Users.jhr and Users.SQD come from other tools.
TEST_F(BaseSpellingTest, ABaseSpelledByAnotherToolIsFoundAndNoTwinIsMade) {
  struct Spelling {
    const char* name;
    const char* stem;
    bool upper_extension;
  } spellings[] = {
      {"upper stem, lower extension", "USERS", false},
      {"mixed stem", "Users", false},
      {"mixed stem, upper extension", "Users", true},
      {"lower stem, upper extension", "users", true},
  };
  for (const Format& f : {kJam, kSquish}) {
    for (const Spelling& s : spellings) {
      SCOPED_TRACE(std::string(1, f.letter) + ": " + s.name);
      std::filesystem::remove_all(Users());
      std::filesystem::create_directories(Users());
      MakeUserBase(f);
      const Names spelled = Spelled(f, s.stem, s.upper_extension);
      const Names made = Spelled(f, "users", false);
      for (size_t i = 0; i < made.size(); ++i) {
        std::filesystem::rename(Users() + "/" + made[i], Users() + "/" + spelled[i]);
      }
      ASSERT_TRUE(PostSampleReports(2));
      Names sorted = spelled;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(testkit::ListHostDir(Users()), sorted);
      EXPECT_EQ(MessagesIn(f, "USERS"), 2u);
      const testkit::ProgramResult check = Rvqmsg({"check", f.letter + Users() + "/USERS"});
      EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
      EXPECT_NE(check.out.find("2 messages, 0 problems, 0 warnings"), std::string::npos)
          << check.out;
    }
  }
}

// A stale DOS copy beside the live base: every format writes into the same
// one (the lower-case spelling this program and the Linux tools use), and
// both the run and rvqmsg check name the two.
TEST_F(BaseSpellingTest, ABaseUnderTwoSpellingsIsNamedAndTheSameOneServesEveryFormat) {
  for (const Format& f : {kJam, kSquish}) {
    SCOPED_TRACE(f.letter);
    std::filesystem::remove_all(Users());
    std::filesystem::create_directories(Users());
    MakeUserBase(f);
    std::filesystem::remove(Path("rvquil.log"));
    for (const std::string& name : Spelled(f, "users", false)) {
      std::filesystem::copy_file(Users() + "/" + name, Users() + "/" + Upper(name));
    }
    ASSERT_TRUE(PostSampleReports(2));
    const std::string main_file = "users" + f.extensions[f.letter == 'J' ? 2 : 0];
    const std::string used = Users() + "/" + main_file;
    const std::string other = Users() + "/" + Upper(main_file);
    EXPECT_EQ(RunLines(LogLines()),
              (Names{": Reading RECEIPT.2 ...", ": Reading RECEIPT.2 ...",
                     ": Opening Message Base: USERS",
                     "! Msg Base USERS exists twice: using " + used + ", not " + other,
                     ": Posting Receipt to: John Caller", ": Erasing RECEIPT.2",
                     ": Reading LASTCHG.2 ...", ": Opening Message Base: SYSOP",
                     ": Posting Last Charge Information", ": Erasing LASTCHG.2", ": Finished!"}));
    EXPECT_EQ(MessagesIn(f, "users"), 2u);
    EXPECT_EQ(MessagesIn(f, "USERS"), 2u);  // the same base, found lower before upper
    // The stale copy is untouched: one message, as copied.
    std::filesystem::create_directories(Path("stale"));
    for (const std::string& name : Spelled(f, "users", false)) {
      std::filesystem::copy_file(Users() + "/" + Upper(name), Path("stale/" + Upper(name)));
    }
    const reliability::BaseReading stale =
        reliability::ReadWholeBase(f.letter, Path("stale/USERS"));
    EXPECT_EQ(stale.messages.size(), 1u);
    std::filesystem::remove_all(Path("stale"));

    const testkit::ProgramResult check = Rvqmsg({"check", f.letter + Users() + "/USERS"});
    EXPECT_EQ(check.exit_status, 0) << check.err;
    EXPECT_NE(check.out.find("warning: the base exists under two spellings: " + used +
                             " (checked, and used) and " + other),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("2 messages, 0 problems, 1 warning\n"), std::string::npos)
        << check.out;
  }
}

// A hand-made RVQUIL.DAT with blanks behind the file name: they are no part
// of it.
TEST_F(BaseSpellingTest, TrailingBlanksOfAFileNameFieldAreNoPartOfTheName) {
  for (const Format& f : {kJam, kSquish}) {
    SCOPED_TRACE(f.letter);
    std::filesystem::remove_all(Users());
    std::filesystem::create_directories(Users());
    app::PostConfig c = SampleConfig(Path(""), f.type, app::kBaseTypeMsg);
    c.UserBaseFile = "USERS   ";
    WriteConfig(c);
    ASSERT_TRUE(PostSampleReports(1));
    EXPECT_EQ(testkit::ListHostDir(Users()), Spelled(f, "users", false));
    EXPECT_EQ(MessagesIn(f, "USERS"), 1u);
    const Names run = RunLines(LogLines());
    ASSERT_GE(run.size(), 3u);
    EXPECT_EQ(run[2], ": Opening Message Base: USERS");
  }
}

// Squish bases named after their echo tags, as other tossers name them:
// only a Squish extension is cut from the name, every other dot stays.
TEST_F(BaseSpellingTest, ASquishBaseNamedAfterItsEchoTagKeepsItsDots) {
  const std::string echo = Path("echo");
  std::filesystem::create_directories(echo);
  testkit::WriteHostFile(Path("report.txt"), "Hello\r\n");
  const std::vector<std::string> header = {"--from", "Jane Sysop", "--to",
                                           "All",    "--subject",  "Hi"};
  auto post = [&](const std::string& area, bool create) {
    std::vector<std::string> args = {"post", area};
    if (create) args.push_back("--create");
    args.insert(args.end(), header.begin(), header.end());
    args.push_back(Path("report.txt"));
    return Rvqmsg(args);
  };
  testkit::ProgramResult r = post("S" + echo + "/ru.linux.chainik", true);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(testkit::ListHostDir(echo),
            (Names{"ru.linux.chainik.sqd", "ru.linux.chainik.sqi", "ru.linux.chainik.sql"}));
  // Named with and without its extension, by either tool's spelling.
  for (const std::string& area :
       {"S" + echo + "/ru.linux.chainik", "S" + echo + "/ru.linux.chainik.sqd",
        "S" + echo + "/RU.LINUX.CHAINIK.SQD"}) {
    SCOPED_TRACE(area);
    r = Rvqmsg({"list", area});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.out.find("Jane Sysop     All"), std::string::npos) << r.out;
  }
  r = post("S" + echo + "/ru.linux.chainik", true);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "2\n");
  // A base another tool made in upper case is joined, not twinned.
  std::filesystem::create_directories(Path("echo2"));
  for (const char* ext : {".sqd", ".sqi", ".sql"}) {
    std::filesystem::copy_file(echo + "/ru.linux.chainik" + ext,
                               Path("echo2/RU.LINUX.CHAINIK") + Upper(ext));
  }
  r = post("S" + Path("echo2") + "/ru.linux.chainik", true);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "3\n");
  EXPECT_EQ(testkit::ListHostDir(Path("echo2")),
            (Names{"RU.LINUX.CHAINIK.SQD", "RU.LINUX.CHAINIK.SQI", "RU.LINUX.CHAINIK.SQL"}));
  EXPECT_EQ(Rvqmsg({"check", "S" + echo + "/ru.linux.chainik"}).exit_status, 0);
}

}  // namespace
}  // namespace rvquil_test
