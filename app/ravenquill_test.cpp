/*
 * Drives RunRavenquill from its arguments and checks what is left on the screen, in the log and in
 * the recorded delays. The help and missing-node tests give each case a new screen, since they
 * compare whole rows. The later tests write a configuration first, because a posting run needs
 * one, and then look at the log headers, the pause and the last status line.
 */
#include "app/ravenquill.h"

#include <gtest/gtest.h>

#include "app/run_test_fixture.h"

namespace app {

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class EntryPointTest : public RunFixture {
 protected:
  // Rows count from 1 and both ends are included. Trailing blanks are cut, so an empty screen row
  // compares equal to "".
  std::vector<std::string> Rows(int first, int last) const {
    std::vector<std::string> rows;
    for (int row = first; row <= last; ++row) rows.push_back(Trimmed(screen_.RowText(row)));
    return rows;
  }
  // Seven entries with the empty last one, so the text fills rows 7 to 13 after the help banner.
  const std::vector<std::string> syntax_ = {"Syntax:  RVQUIL [options]",
                                            "",
                                            "Options:",
                                            "",
                                            "         -N[#]   = Node # number to process",
                                            "         -S      = Enter SETUP mode",
                                            ""};
};

TEST_F(EntryPointTest, HelpShowsTheBannerAndTheSyntax) {
  // Text behind the question mark is ignored, and help wins even when a valid node number stands
  // before it.
  for (auto args : std::vector<std::vector<std::string>>{{"-?"}, {"/?abc"}, {"-N5", "-?"}}) {
    SCOPED_TRACE(args.back());
    screen_ = dos::Screen();
    EXPECT_EQ(Run(args), 0);
    EXPECT_EQ(Trimmed(screen_.RowText(2, 2, 77)),
              " Ravenquill 1.01  -  Credit Card Report Message Poster");
    EXPECT_EQ(screen_.GetCell(3, 2).attr, 0x3f);  // white on cyan
    EXPECT_EQ(screen_.GetCell(1, 1).ch, 218);
    EXPECT_EQ(screen_.GetCell(79, 3).attr, 0x08);  // the banner's shadow
    EXPECT_EQ(Rows(7, 13), syntax_);
    EXPECT_EQ(screen_.GetCell(1, 7).attr, 0x07);
    EXPECT_EQ(Rows(14, 25), std::vector<std::string>(12, ""));
  }
  // Asking for help must leave no trace: no log is made and no message base is called.
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.log")));
  EXPECT_TRUE(bases().calls.empty());
}

TEST_F(EntryPointTest, WithoutANodeNumberTheSyntaxFollowsTheMessage) {
  // The pair "-N3", "-Nx" shows that a later unusable number cancels an earlier good one; 70000 is
  // more than 16 bits hold.
  for (auto args : std::vector<std::vector<std::string>>{
           {}, {"-N"}, {"-Nabc"}, {"-N0"}, {"-N3", "-Nx"}, {"-N70000"}}) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args.back());
    screen_ = dos::Screen();
    EXPECT_EQ(Run(args), 0);
    // Four lines of message and seven of syntax make the eleven rows 7 to 17.
    std::vector<std::string> expected = {"", "No node number specified.", "", ""};
    expected.insert(expected.end(), syntax_.begin(), syntax_.end());
    EXPECT_EQ(Rows(7, 17), expected);
  }
  EXPECT_FALSE(testkit::HostFileExists(Path("rvquil.log")));
}

TEST_F(EntryPointTest, TheFilesLiveInTheProgramDirectoryGivenWithOrWithoutSeparator) {
  WriteConfig(StandardConfig());
  EXPECT_EQ(RunRavenquill({"-N2"}, dir_.path() + "/", screen_, keys_, &failure_), 0);
  EXPECT_EQ(RunRavenquill({"-N2"}, dir_.path(), screen_, keys_, &failure_), 0);
  int headers = 0;
  for (const std::string& line : LogLines()) {
    // rfind with position 0 matches only at the start of the line. Both runs must reach the same
    // log, so two headers are expected.
    if (line.rfind("--- Created by", 0) == 0) ++headers;
  }
  EXPECT_EQ(headers, 2);
}

// The two seconds at the end let a sysop read the last status lines; a
// headless run, a BBS's call of a door program, does not wait for nobody.
TEST_F(EntryPointTest, OnlyARunShownOnATerminalPausesAtTheEnd) {
  struct Case {
    const char* name;
    dos::ScreenViewer viewer;
    std::vector<uint32_t> delays;
  } cases[] = {
      {"headless", {}, {}},
      {"a terminal the screen is not drawn on", {true, false, 80, 25, "dumb"}, {}},
      {"a terminal", {true, true, 80, 25, "xterm"}, {2000}},
      {"a small terminal", {true, true, 60, 20, "xterm"}, {2000}},
  };
  WriteConfig(StandardConfig());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pause needs both flags of the viewer; its size plays no part, as the 60 by 20 case
    // shows.
    output_.viewer = c.viewer;
    delays_.clear();
    EXPECT_EQ(Post(), 0);
    EXPECT_EQ(delays_, c.delays);
    EXPECT_EQ(StatusLines().back(), ": 14:07:09 Finished!");
  }
}

}  // namespace

}  // namespace app
