// `make install` as CMake does it for this build, into a DESTDIR: the two
// programs, their manuals and the README, nothing else; the manuals clean
// under groff's warnings and readable by man-db.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/testkit/run_program.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

testkit::ProgramResult RunTool(const std::string& program, const std::vector<std::string>& args) {
  testkit::ProgramRun run;
  run.program = program;
  run.args = args;
  run.timeout_seconds = 120;
  return testkit::RunProgram(run);
}

// Every file below dir, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& dir) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_directory()) files.insert(entry.path().lexically_relative(dir).string());
  }
  return files;
}

// The names a manual page lists as items (the first word on the line after
// each .TP), with groff's escapes for '-' and fonts taken out.
std::set<std::string> ManualItems(const std::string& page) {
  std::string text = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  std::set<std::string> items;
  static const std::regex item(R"(\n\.TP[^\n]*\n(?:\.[A-Z]+ )?"?([^\s"]+))");
  for (std::sregex_iterator i(text.begin(), text.end(), item), end; i != end; ++i) {
    items.insert((*i)[1].str());
  }
  return items;
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // cmake --install takes the staging directory from the environment.
    ASSERT_EQ(setenv("DESTDIR", dest_.path().c_str(), 1), 0);
    testkit::ProgramResult r =
        RunTool(RVQ_CMAKE_COMMAND, {"--install", RVQ_BUILD_DIR, "--prefix", "/usr/local"});
    ASSERT_EQ(unsetenv("DESTDIR"), 0);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  }

  std::string Installed(const std::string& name) const { return dest_ / ("usr/local/" + name); }

  testkit::TempDir dest_;
};

TEST_F(InstallTest, ProgramsManualsAndReadmeLandUnderThePrefix) {
  EXPECT_EQ(FilesBelow(dest_.path()),
            (std::set<std::string>{"usr/local/bin/rvqmsg", "usr/local/bin/rvquil",
                                   "usr/local/share/doc/ravenquill/README.md",
                                   "usr/local/share/man/man1/rvqmsg.1",
                                   "usr/local/share/man/man1/rvquil.1"}));
  EXPECT_EQ(testkit::ReadHostFile(Installed("share/doc/ravenquill/README.md")),
            testkit::ReadHostFile(std::string(RVQ_SOURCE_DIR) + "/README.md"));
  for (const char* program : {"rvquil", "rvqmsg"}) {
    SCOPED_TRACE(program);
    testkit::ProgramResult r = RunTool(Installed(std::string("bin/") + program), {"--version"});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "Ravenquill 1.01\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(InstallTest, TheManualsAreCleanUnderGroffAndNamedForMan) {
  for (const char* page : {"rvquil", "rvqmsg"}) {
    SCOPED_TRACE(page);
    const std::string file = Installed(std::string("share/man/man1/") + page + ".1");
    testkit::ProgramResult groff = RunTool("/usr/bin/groff", {"-man", "-ww", "-z", file});
    EXPECT_EQ(groff.exit_status, 0) << "groff-base installed? " << groff.err;
    EXPECT_EQ(groff.err, "");
    // man-db's parser finds the NAME line that whatis and apropos show.
    testkit::ProgramResult name = RunTool("/usr/bin/lexgrog", {file});
    EXPECT_EQ(name.exit_status, 0) << "man-db installed? " << name.out << name.err;
    EXPECT_NE(name.out.find(std::string("\"") + page + " - "), std::string::npos) << name.out;
    EXPECT_NE(testkit::ReadHostFile(file).find("Ravenquill 1.01"), std::string::npos);
  }
}

TEST_F(InstallTest, RvqmsgsManualListsEveryCommandAndOptionOfItsHelp) {
  testkit::ProgramResult help = RunTool(Installed("bin/rvqmsg"), {"--help"});
  ASSERT_EQ(help.exit_status, 0);
  std::set<std::string> wanted;
  static const std::regex option(R"((^|[\s\[])(--[a-z][a-z-]*))");
  for (std::sregex_iterator i(help.out.begin(), help.out.end(), option), end; i != end; ++i) {
    wanted.insert((*i)[2].str());
  }
  // The commands: the lines of "Commands:" that start with two blanks and a word.
  const size_t commands = help.out.find("Commands:\n");
  ASSERT_NE(commands, std::string::npos);
  const std::string block = help.out.substr(commands, help.out.find("\n\n", commands) - commands);
  static const std::regex command(R"(\n  ([a-z]+) )");
  for (std::sregex_iterator i(block.begin(), block.end(), command), end; i != end; ++i) {
    wanted.insert((*i)[1].str());
  }
  ASSERT_GT(wanted.size(), 5u) << help.out;
  const std::set<std::string> items =
      ManualItems(testkit::ReadHostFile(Installed("share/man/man1/rvqmsg.1")));
  for (const std::string& w : wanted) EXPECT_EQ(items.count(w), 1u) << w << " is not in rvqmsg(1)";
}

}  // namespace

}  // namespace rvquil_test
