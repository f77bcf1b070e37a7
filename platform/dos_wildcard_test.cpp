/*
 * Checks the matcher against a table of patterns and names, then against a pattern long enough to
 * expose costly backtracking.
 */
#include "platform/dos_wildcard.h"

#include <gtest/gtest.h>

namespace dos {

namespace {

TEST(MatchesWildcard, DosPatternsWithoutRegardToCase) {
  // A name without a dot gets a second try with the final .* dropped: *.* takes readme that way,
  // while RECEIPT.* still refuses receipts because the s is left over.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.MSG", "27.msg", true},
      {"*.MSG", "27.MSG", true},
      {"*.MSG", "27.msgx", false},
      {"*.MSG", "msg", false},
      {"*.MSG", "a.b.msg", true},
      {"*.*", "readme", true},
      {"*.*", "x.y", true},
      {"*", "anything.at.all", true},
      {"*", "", true},
      {"RECEIPT.*", "receipt", true},
      {"RECEIPT.*", "receipt.bak", true},
      {"RECEIPT.*", "receipts", false},
      {"RECEIPT.BA?", "receipt.bak", true},
      {"RECEIPT.BA?", "receipt.ba", false},
      {"RECEIPT.BA?", "receipt.bakk", false},
      {"USERS.JHR", "users.jhr", true},
      {"USERS.JHR", "users.jdt", false},
      {"?.MSG", "1.msg", true},
      {"?.MSG", "10.msg", false},
      {"*1*", "a1b", true},
      {"*1*", "ab", false},
      {"*.JH?", "users.jhr", true},
      {"*A*B*C", "xaxbxc", true},
      {"*A*B*C", "xaxcxb", false},
      {"\xE9*", "\xC9X", false},  // only A-Z and a-z fold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(dos::MatchesWildcard(c.pattern, c.name), c.match);
  }
}

TEST(MatchesWildcard, LongRunsOfStarsStayCheap) {
  // The stars are passed one by one, then Z is tried at each of the 5000 letters from the last
  // star only, about 10000 steps in all.
  std::string pattern(5000, '*');
  pattern += "Z";
  std::string name(5000, 'a');
  EXPECT_FALSE(dos::MatchesWildcard(pattern, name));
  EXPECT_TRUE(dos::MatchesWildcard(pattern, name + "z"));
}

}  // namespace

}  // namespace dos
