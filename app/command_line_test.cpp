#include "app/command_line.h"

#include <gtest/gtest.h>

namespace app {

namespace {

struct Case {
  std::vector<std::string> args;
  RunMode mode;
  int16_t node;  // checked for kPost only
};

TEST(CommandLineTest, OptionsInEveryForm) {
  // Order matters in the rows with several arguments: "-N3" then "-Nx" ends without a node, since
  // the last node option counts, while "-S" and "-?" each win when they come first. "--N5" is
  // ignored because its first two characters are "--".
  const Case cases[] = {
      {{}, RunMode::kNoNode, 0},
      {{"-N7"}, RunMode::kPost, 7},
      {{"-n7"}, RunMode::kPost, 7},
      {{"/N7"}, RunMode::kPost, 7},
      {{"/n7"}, RunMode::kPost, 7},
      {{"-N"}, RunMode::kNoNode, 0},
      {{"-Nabc"}, RunMode::kNoNode, 0},
      {{"-N0"}, RunMode::kNoNode, 0},
      {{"-N12x"}, RunMode::kPost, 12},
      {{"-N 7"}, RunMode::kPost, 7},
      {{"-N-3"}, RunMode::kPost, -3},
      {{"-N3", "-N5"}, RunMode::kPost, 5},
      {{"-N3", "-Nx"}, RunMode::kNoNode, 0},
      {{"-Nx", "-N4"}, RunMode::kPost, 4},
      {{"-S"}, RunMode::kSetup, 0},
      {{"/s"}, RunMode::kSetup, 0},
      {{"-Sxyz"}, RunMode::kSetup, 0},
      {{"-?"}, RunMode::kHelp, 0},
      {{"-?abc"}, RunMode::kHelp, 0},
      {{"/?"}, RunMode::kHelp, 0},
      {{"-S", "-N5"}, RunMode::kSetup, 0},
      {{"-N5", "-S"}, RunMode::kSetup, 5},
      {{"-N5", "-?"}, RunMode::kHelp, 5},
      {{"-?", "-S"}, RunMode::kHelp, 0},
      {{"-S", "-?"}, RunMode::kSetup, 0},
      {{"-X", "N5", "-", "", "--N5", "-N2"}, RunMode::kPost, 2},
      {{"--version"}, RunMode::kVersion, 0},
      {{"-N5", "--version", "-S"}, RunMode::kVersion, 0},
      {{"-?", "--version"}, RunMode::kHelp, 0},
      // Only the exact spelling: "--VERSION" and "--versions" are ignored.
      {{"--VERSION", "-N3"}, RunMode::kPost, 3},
      {{"--versions"}, RunMode::kNoNode, 0},
  };
  for (const Case& c : cases) {
    std::string trace;
    // Brackets keep an empty argument visible in a failure message.
    for (const auto& a : c.args) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.mode, c.mode);
    // In the other modes the number depends on whether a node option came before the deciding
    // argument, so it is left unchecked.
    if (c.mode == RunMode::kPost) {
      EXPECT_EQ(line.NodeNumber, c.node);
    }
  }
}

TEST(CommandLineTest, NodeNumberText) {
  // The pairs around the limits show that nothing wraps: "65537" would become node 1 if cut to 16
  // bits, and "$FFFF" would become -1, yet both must give 0.
  const std::pair<const char*, int16_t> cases[] = {
      {"", 0},
      {"5", 5},
      {"0005", 5},
      {"+5", 5},
      {"-5", -5},
      {"   42", 42},
      {"12x", 12},
      {"12 ", 12},
      {"1 2", 1},
      {"x12", 0},
      {"-", 0},
      {"+", 0},
      {"- 5", 0},
      {"+-5", 0},
      {"$1F", 31},
      {"$1f", 31},
      {"$1G", 1},
      {"$", 0},
      {"-$10", -16},
      {"$7FFF", 32767},
      {"32767", 32767},
      {"-32768", -32768},
      // Beyond the 16-bit range: unreadable, never some other node.
      {"32768", 0},
      {"-32769", 0},
      {"70000", 0},
      {"65537", 0},
      {"$8000", 0},
      {"$FFFF", 0},
      {"99999999999999999999999", 0},
  };
  for (auto [text, node] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ReadNodeNumber(text), node);
  }
}

}  // namespace

}  // namespace app
