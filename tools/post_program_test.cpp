// rvqmsg post, the real binary: a text posted by hand is stored as a
// posting run of rvquil stores the same report, in each format, from a file
// or standard input; a missing base is made only with --create; posts and
// posting runs at the same moment share the bases' locks.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"
#include "tests/testkit/run_program.h"
#include "tests/testkit/temp_dir.h"

namespace rvqmsg_test {
namespace {

using reliability::Installation;

testkit::ProgramResult Rvqmsg(const std::vector<std::string>& args, const std::string& input = "",
                              const std::string& cwd = "") {
  testkit::ProgramRun run;
  run.program = testkit::BinDir() + "/rvqmsg";
  run.args = args;
  run.cwd = cwd;
  run.input = input;
  run.timeout_seconds = 60;
  return testkit::RunProgram(run);
}

// Every way a door report's lines may end, CP437 bytes, a tab, empty lines,
// a line longer than 255 characters, and bytes after a Ctrl-Z.
const std::string kReport =
    "Node 1 charged $25.00\r\n"
    "Caf\x82 \xB0\xB1\xB2 \x9B\tafter a tab\n"
    "LF alone\n"
    "CR alone\r"
    "\r\n"
    "\n" +
    std::string(300, 'x') +
    "\r\n"
    "the last line has no end"
    "\x1A"
    "after Ctrl-Z\r\n";

// A message as rvqmsg shows it: its stored text bytes (show --raw) into
// raw, and the show --json object without the moment it was written.
nlohmann::json ShowMessage(const std::string& area, const std::string& number, std::string& raw) {
  testkit::ProgramResult r = Rvqmsg({"show", area, number, "--raw"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  raw = r.out;
  r = Rvqmsg({"show", area, number, "--json"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  nlohmann::json shown = nlohmann::json::parse(r.out, nullptr, false);
  shown.erase("date");
  shown.erase("time");
  return shown;
}

TEST(RvqmsgPost, StoresWhatAPostingRunStoresForTheSameText) {
  for (char letter : reliability::kFormatLetters) {
    SCOPED_TRACE(letter);
    testkit::TempDir dir;
    Installation install(dir.path(), 'F', letter, /*create_bases=*/true);
    install.WriteReport("LASTCHG.1", kReport);
    testkit::ProgramRun run;
    run.program = install.program();
    run.args = Installation::PostArgs(1);
    run.cwd = dir.path();
    const testkit::ProgramResult posted = testkit::RunProgram(run);
    ASSERT_EQ(posted.exit_status, 0) << posted.err;
    ASSERT_TRUE(testkit::FindHostFile(install.door(), "LASTCHG.1").empty()) << "not posted";
    const std::string run_area = letter + install.SysopBasePath();
    std::string run_raw;
    const nlohmann::json by_run = ShowMessage(run_area, "1", run_raw);
    ASSERT_TRUE(by_run.is_object());
    // The run's text as each format reads it back, for the posted copies.
    const reliability::BaseReading run_base =
        reliability::ReadWholeBase(letter, install.SysopBasePath());
    ASSERT_EQ(run_base.messages.size(), 1u);

    // The same report by hand, as the posting run addresses it: from a
    // file, then from standard input, named as - and not named at all.
    testkit::WriteHostFile(dir / "report.txt", kReport);
    const std::string manual_path = reliability::BasePathIn(letter, dir / "manual", "MANUAL");
    const std::string manual = letter + manual_path;
    const std::vector<std::string> header = {
        "--from",    "Ravenquill",      "--to",     Installation::kSysopName,
        "--subject", by_run["subject"], "--private"};
    std::vector<std::string> args = {"post", manual, "--create"};
    args.insert(args.end(), header.begin(), header.end());
    std::vector<std::string> from_file = args;
    from_file.push_back(dir / "report.txt");
    std::vector<std::string> from_dash = args;
    from_dash.push_back("-");
    std::vector<std::string> from_stdin = args;
    struct Post {
      std::vector<std::string> args;
      std::string input;
    };
    int number = 0;
    for (const Post& p :
         {Post{from_file, ""}, Post{from_dash, kReport}, Post{from_stdin, kReport}}) {
      SCOPED_TRACE(p.args.back());
      const testkit::ProgramResult r = Rvqmsg(p.args, p.input);
      ASSERT_EQ(r.exit_status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, std::to_string(++number) + "\n");
      std::string raw;
      const nlohmann::json by_hand = ShowMessage(manual, std::to_string(number), raw);
      EXPECT_EQ(raw, run_raw);
      nlohmann::json expected = by_run;
      expected["number"] = number;
      EXPECT_EQ(by_hand, expected);
    }
    const reliability::BaseReading manual_base = reliability::ReadWholeBase(letter, manual_path);
    ASSERT_TRUE(manual_base.ok()) << reliability::JoinLines(manual_base.errors);
    ASSERT_EQ(manual_base.messages.size(), 3u);
    for (const reliability::StoredMessage& m : manual_base.messages) {
      EXPECT_EQ(m.text, run_base.messages[0].text);
      EXPECT_EQ(m.sender, run_base.messages[0].sender);
      EXPECT_EQ(m.recipient, run_base.messages[0].recipient);
      EXPECT_EQ(m.subject, run_base.messages[0].subject);
    }
    EXPECT_EQ(Rvqmsg({"check", manual}).exit_status, 0);
  }
}

// Without --create a missing base is an error and nothing is made; with it
// the base is created as a posting run creates one, and later posts add to
// it. A text that cannot be read creates nothing either.
TEST(RvqmsgPost, CreatesABaseOnlyWhenAsked) {
  const std::vector<std::string> header = {"--from",      "Jane Sysop", "--to",
                                           "John Caller", "--subject",  "Your receipt"};
  for (char letter : reliability::kFormatLetters) {
    SCOPED_TRACE(letter);
    testkit::TempDir dir;
    testkit::WriteHostFile(dir / "text.txt", "Thank you\r\n");
    const std::string where = dir / "mail/users";
    const std::string path = reliability::BasePathIn(letter, where, "USERS");
    const std::string area = letter + path;
    std::vector<std::string> args = {"post", area};
    args.insert(args.end(), header.begin(), header.end());

    std::vector<std::string> missing_text = args;
    missing_text.insert(missing_text.end(), {"--create", dir / "none.txt"});
    testkit::ProgramResult r = Rvqmsg(missing_text);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "rvqmsg: the file " + (dir / "none.txt") + " cannot be opened (code 2)\n");

    args.push_back(dir / "text.txt");
    r = Rvqmsg(args);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "rvqmsg: no " +
                         std::string(letter == 'F'   ? "*.MSG"
                                     : letter == 'J' ? "JAM"
                                                     : "Squish") +
                         " base at " + path + "\n");
    EXPECT_EQ(testkit::ListHostDir(dir.path()), std::vector<std::string>{"text.txt"});

    std::vector<std::string> create = args;
    create.push_back("--create");
    r = Rvqmsg(create);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "1\n");
    r = Rvqmsg(args);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
    r = Rvqmsg({"list", "--json", area});
    const nlohmann::json listed = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(listed.is_array()) << r.out;
    ASSERT_EQ(listed.size(), 2u);
    for (const nlohmann::json& m : listed) {
      EXPECT_EQ(m["from"], "Jane Sysop");
      EXPECT_EQ(m["to"], "John Caller");
      EXPECT_EQ(m["subject"], "Your receipt");
      EXPECT_EQ(m["attributes"], nlohmann::json({"local"}));
    }
    r = Rvqmsg({"check", area});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(r.out, path + ": 2 messages, 0 problems, 0 warnings\n");
  }
}

// Posts by hand and posting runs at the same moment into one sysop base:
// every post that printed a number has its message there, whole and once,
// under that number (a *.MSG save taken by another writer goes on to the
// next number); every report of the runs is a message or kept.
TEST(RvqmsgPost, PostsAndPostingRunsShareTheBase) {
  constexpr size_t kEach = 6;
  for (char letter : reliability::kFormatLetters) {
    SCOPED_TRACE(letter);
    testkit::TempDir dir;
    Installation install(dir.path(), letter, letter, /*create_bases=*/true);
    const std::string area = letter + install.SysopBasePath();
    std::vector<reliability::Launch> launches;  // a run and a post for each i
    std::vector<std::string> charges;
    for (size_t i = 0; i < kEach; ++i) {
      const std::string node = std::to_string(i + 1);
      charges.push_back(reliability::LastChargeReport("node " + node));
      install.WriteReport("LASTCHG." + node, charges.back());
      reliability::Launch run;
      run.program = install.program();
      run.args = Installation::PostArgs(static_cast<int>(i + 1));
      run.cwd = dir.path();
      run.output_file = dir / ("run-" + node + ".txt");
      launches.push_back(run);

      const std::string text = dir / ("hand-" + node + ".txt");
      testkit::WriteHostFile(text, "Posted by hand for node " + node + "\r\n");
      reliability::Launch post;
      post.program = testkit::BinDir() + "/rvqmsg";
      post.args = {"post",       area,        "--from",       "Jane Sysop", "--to",
                   "Jane Sysop", "--subject", "hand " + node, text};
      post.output_file = dir / ("post-" + node + ".txt");
      launches.push_back(post);
    }
    const std::vector<int> statuses = reliability::RunTogether(launches);

    const reliability::BaseReading base =
        reliability::ReadWholeBase(letter, install.SysopBasePath());
    ASSERT_TRUE(base.ok()) << reliability::JoinLines(base.errors);
    size_t accounted = 0;
    std::set<int32_t> numbers;
    for (size_t i = 0; i < kEach; ++i) {
      const std::string node = std::to_string(i + 1);
      SCOPED_TRACE("node " + node);
      const std::string run_out = testkit::ReadHostFile(launches[2 * i].output_file);
      EXPECT_EQ(statuses[2 * i], 0) << run_out;
      EXPECT_EQ(reliability::SanitizerReport(run_out), "");
      const reliability::ReportFate fate =
          reliability::FateOf(install.door(), "LASTCHG." + node, charges[i], base);
      EXPECT_TRUE(fate.kept()) << "the report is lost";
      EXPECT_LE(fate.messages, 1);
      accounted += static_cast<size_t>(fate.messages);

      const std::string post_out = testkit::ReadHostFile(launches[2 * i + 1].output_file);
      EXPECT_EQ(reliability::SanitizerReport(post_out), "");
      const std::string by_hand = reliability::PostedText({"Posted by hand for node " + node});
      std::vector<int32_t> found;
      for (const reliability::StoredMessage& m : base.messages) {
        if (m.text == by_hand) found.push_back(m.number);
      }
      ASSERT_EQ(statuses[2 * i + 1], 0) << post_out;
      ASSERT_EQ(found.size(), 1u) << post_out;
      EXPECT_EQ(post_out, std::to_string(found[0]) + "\n");
      EXPECT_TRUE(numbers.insert(found[0]).second) << found[0];
      ++accounted;
    }
    EXPECT_EQ(base.messages.size(), accounted) << "messages that belong to no run or post";
    const std::vector<std::string> disk =
        reliability::CheckBaseOnDisk(letter, install.SysopBasePath());
    EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
  }
}

}  // namespace
}  // namespace rvqmsg_test
