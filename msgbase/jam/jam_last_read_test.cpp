// Last-read records of the .JLR, by user key.
#include <gtest/gtest.h>

#include <string>

#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_test_fixture.h"
#include "platform/file_faults.h"

namespace msgbase {

namespace {

using jamtest::Get32;

// Checks the last-read records through GetLastReadFor and SetLastReadFor, and against the raw
// bytes of the .JLR. One test lets the code make its own records, one searches a file of 250
// ready-made records that spans several read blocks, and one injects a fault into each kind of
// file call. Both methods open and close the file themselves, so no state but the file itself
// carries a record from one call to the next.
class JamLastReadTest : public jamtest::JamTest {};

TEST_F(JamLastReadTest, RecordsAreMadeOnceAndRewrittenInPlace) {
  auto base = OpenJam(Path("users"));
  EXPECT_EQ(base->GetLastReadFor(42), 0);
  EXPECT_EQ(base->status(), 0);
  EXPECT_EQ(testkit::ReadHostFile(Path("users.jlr")), "");  // asking creates nothing
  base->SetLastReadFor(42, 7);
  std::string jlr = testkit::ReadHostFile(Path("users.jlr"));
  ASSERT_EQ(jlr.size(), 16u);
  // A new record holds the key twice, as user CRC and as user id, then the number twice, as last
  // read and as high read.
  EXPECT_EQ(Get32(jlr, 0), 42u);
  EXPECT_EQ(Get32(jlr, 4), 42u);
  EXPECT_EQ(Get32(jlr, 8), 7u);
  EXPECT_EQ(Get32(jlr, 12), 7u);
  base->SetLastReadFor(-3, 1);
  base->SetLastReadFor(42, 9);
  jlr = testkit::ReadHostFile(Path("users.jlr"));
  ASSERT_EQ(jlr.size(), 32u);
  EXPECT_EQ(Get32(jlr, 8), 9u);
  // The second record starts at byte 16, so its user id is at 20. The key -3 is stored as its
  // unsigned 32-bit pattern.
  EXPECT_EQ(Get32(jlr, 20), 0xFFFFFFFDu);
  EXPECT_EQ(base->GetLastReadFor(42), 9);
  EXPECT_EQ(base->GetLastReadFor(-3), 1);
  EXPECT_EQ(base->status(), 0);
}

TEST_F(JamLastReadTest, ForeignRecordsAreFoundByUserId) {
  jamtest::Base fixture;
  for (uint32_t i = 0; i < 250; ++i)
    fixture.last_read.push_back({0xC0000000 + i, 1000 + i, i, i + 1});
  // The same user twice in one block: the later record counts.
  fixture.last_read[10] = {0, 5, 100, 101};
  fixture.last_read[20] = {0, 5, 200, 201};
  // Its user CRC field is no key.
  fixture.last_read[30] = {77, 3000, 300, 301};
  jamtest::WriteBase(Path("users"), fixture);
  std::string before = testkit::ReadHostFile(Path("users.jlr"));
  auto base = OpenJam(Path("users"));
  struct Case {
    int32_t key;
    // Keys 1099 and 1100 sit in records 99 and 100, on either side of the first block border. Key
    // 77 occurs only in a CRC field and so answers 0.
    int32_t high_read;
  } cases[] = {{1000, 1}, {1099, 100}, {1100, 101}, {1249, 250}, {5, 201}, {77, 0}, {3000, 301}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(base->GetLastReadFor(c.key), c.high_read);
  }
  // Setting a record in the third block rewrites that record only.
  base->SetLastReadFor(1249, 5);
  std::string after = testkit::ReadHostFile(Path("users.jlr"));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 249 * 16), before.substr(0, 249 * 16));
  EXPECT_EQ(Get32(after, 249 * 16 + 8), 5u);
  EXPECT_EQ(Get32(after, 249 * 16 + 12), 5u);
  // An update changes the two message numbers only. The CRC another program stored stays, and is
  // not replaced by the key.
  EXPECT_EQ(Get32(after, 249 * 16), 0xC0000000u + 249);
}

TEST_F(JamLastReadTest, FailuresReachTheStatusWord) {
  auto base = OpenJam(Path("users"));
  // The record must exist beforehand, so that the setting cases find it and rewrite it, and the
  // asking cases would answer 1 instead of 0 if a failure went unnoticed.
  base->SetLastReadFor(1, 1);
  struct Case {
    const char* what;
    dos::FaultRule rule;
    bool set;
  } cases[] = {
      {"open when asking", {dos::FileCall::kOpen, "*.jlr", 1, 5, true}, false},
      {"read when asking", {dos::FileCall::kRead, "*.jlr", 1, 100, false}, false},
      {"write when setting", {dos::FileCall::kWrite, "*.jlr", 1, 101, false}, true},
      {"close after setting", {dos::FileCall::kClose, "*.jlr", 1, 6, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dos::ArmFault(c.rule);
    if (c.set)
      base->SetLastReadFor(1, 2);
    else
      EXPECT_EQ(base->GetLastReadFor(1), 0);
    EXPECT_EQ(base->status(), c.rule.code);
    dos::ClearFaults();
  }
  // A missing file is an error too, and is not made.
  JamMessageBase other;
  // OpenBase is not needed, as the file name is built from the base path alone. Status 2 is the
  // DOS code for file not found.
  other.SetBasePath(Path("none"));
  other.SetLastReadFor(1, 1);
  EXPECT_EQ(other.status(), 2);
  EXPECT_FALSE(testkit::HostFileExists(Path("none.jlr")));
}

}  // namespace

}  // namespace msgbase
