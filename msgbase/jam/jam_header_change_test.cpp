// Rewriting a stored header and deleting messages, under the base lock.
#include <gtest/gtest.h>

#include <string>

#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_test_fixture.h"
#include "platform/file_faults.h"

namespace msgbase {

namespace {

using jamtest::Files;
using jamtest::Get32;
using jamtest::MessageTo;
using jamtest::ParseHeader;

// Changes stored headers of a small base on disk and compares the raw bytes of its files before
// and after. A test writes a fixture base, loads a header with SetPosition and ReadHeader, makes
// the change, then checks the status word, the index entry, the attribute and the base header's
// counters. That order matters, since a change is refused unless the header of the current message
// is loaded. A second object on the same base and injected faults show that a delete goes by the
// files as they stand, and leaves them alone when it fails.
class JamHeaderChange : public jamtest::JamTest {};

// Messages are numbered 1 to 3 in the order pushed. The modification counter starts at 10, so a
// counter left alone can be told from one reset to zero, and each counted delete shows as 11, then
// 12. Message 1 alone carries the extra subfield, which the rewrite test reads back.
void WriteThree(const std::string& path) {
  jamtest::Base fixture;
  fixture.mod_counter = 10;
  for (const char* to : {"A", "B", "C"}) fixture.messages.push_back(MessageTo(to, "text\r"));
  fixture.messages[0].subfields.emplace_back(2000, "TZUTC: 0100");
  jamtest::WriteBase(path, fixture);
}

TEST_F(JamHeaderChange, RewriteHeaderWritesTheFixedPartOnly) {
  WriteThree(Path("users"));
  Files before = jamtest::ReadFiles(Path("users"));
  auto base = OpenJam(Path("users"));
  base->SetPosition(1);
  base->ReadHeader();
  base->SetReceivedFlag(true);
  base->SetReplyToNum(3);
  base->RewriteHeader();
  EXPECT_EQ(base->status(), 0);
  Files after = jamtest::ReadFiles(Path("users"));
  auto h = ParseHeader(after.jhr, 1024);
  // The stored attribute is 1 and the received flag adds 8. A rewrite that built the word anew
  // instead of changing the loaded one would lose the 1.
  EXPECT_EQ(h.attribute, 0x00000009u);
  EXPECT_EQ(h.reply_to, 3u);
  EXPECT_EQ(h.subfields, ParseHeader(before.jhr, 1024).subfields);
  EXPECT_EQ(after.jhr.size(), before.jhr.size());
  // Message 1's header starts at 1024, right after the base header, and its fixed part is 76
  // bytes. From byte 1100 on nothing may differ, neither its own subfields nor the headers of
  // messages 2 and 3.
  EXPECT_EQ(after.jhr.substr(1024 + 76), before.jhr.substr(1024 + 76));
  EXPECT_EQ(after.jdx, before.jdx);
  EXPECT_EQ(jamtest::ModCounter(after), 10u);  // a rewrite is no modification
  // Read back afresh, the flag is there and the kludge still follows.
  auto reader = OpenJam(Path("users"));
  reader->SetPosition(1);
  reader->ReadHeader();
  EXPECT_TRUE(reader->GetReceivedFlag());
  reader->BeginTextRead();
  EXPECT_EQ(reader->ReadLine(79), "\x01TZUTC: 0100");
}

TEST_F(JamHeaderChange, DeleteEmptiesTheEntryAndCounts) {
  WriteThree(Path("users"));
  Files before = jamtest::ReadFiles(Path("users"));
  auto base = OpenJam(Path("users"));
  base->SetPosition(2);
  base->ReadHeader();
  base->DeleteMessage();
  EXPECT_EQ(base->status(), 0);
  Files after = jamtest::ReadFiles(Path("users"));
  EXPECT_EQ(jamtest::ActiveCount(after), 2u);
  EXPECT_EQ(jamtest::ModCounter(after), 11u);
  // Index entries are 8 bytes, so message 2 owns bytes 8 to 15: the name CRC, then the header
  // offset. Both words become all ones, which marks the entry empty, while the neighbours on
  // either side keep their bytes.
  EXPECT_EQ(Get32(after.jdx, 8), 0xFFFFFFFFu);
  EXPECT_EQ(Get32(after.jdx, 12), 0xFFFFFFFFu);
  EXPECT_EQ(after.jdx.substr(0, 8), before.jdx.substr(0, 8));
  EXPECT_EQ(after.jdx.substr(16), before.jdx.substr(16));
  // The offset has to come from the earlier copy, because the delete has just overwritten it in
  // the index.
  uint32_t at = Get32(before.jdx, 12);
  EXPECT_EQ(ParseHeader(after.jhr, at).attribute, 0x80000001u);
  EXPECT_EQ(after.jdt, before.jdt);
  EXPECT_TRUE(base->GetDeletedFlag());
  EXPECT_EQ(base->CountMessages(), 2);

  // Once more changes nothing.
  base->DeleteMessage();
  EXPECT_EQ(base->status(), 0);
  // The comparison takes in the base header, so a repeated delete may neither raise the
  // modification counter to 12 nor lower the active count to 1.
  EXPECT_TRUE(jamtest::ReadFiles(Path("users")) == after);
  base->SeekFrom(1);
  // SeekFrom(1) has stopped on message 1. This step meets the emptied entry of message 2 and
  // passes over it to 3.
  base->SeekNextMsg();
  base->ReadHeader();
  EXPECT_EQ(base->GetMsgNumber(), 3);
}

TEST_F(JamHeaderChange, DeleteNeverWrapsACountLeftAtZero) {
  jamtest::Base fixture;
  fixture.active = 0;  // another tool's counter, already behind
  fixture.messages.push_back(MessageTo("A", "text\r"));
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  base->SetPosition(1);
  base->ReadHeader();
  base->DeleteMessage();
  EXPECT_EQ(base->status(), 0);
  // Subtracting one from an unsigned zero would store 0xFFFFFFFF as the active count.
  EXPECT_EQ(jamtest::ActiveCount(jamtest::ReadFiles(Path("users"))), 0u);
}

TEST_F(JamHeaderChange, ChangesNeedTheHeaderOfTheCurrentMessage) {
  WriteThree(Path("users"));
  Files before = jamtest::ReadFiles(Path("users"));
  auto base = OpenJam(Path("users"));
  struct Case {
    const char* what;
    void (*prepare)(JamMessageBase&);
  } cases[] = {
      {"no header read", [](JamMessageBase&) {}},
      {"moved on after reading",
       [](JamMessageBase& b) {
         b.SetPosition(1);
         b.ReadHeader();
         b.SetPosition(2);
       }},
      {"a read that failed",
       [](JamMessageBase& b) {
         b.SetPosition(9);
         b.ReadHeader();
       }},
      {"composing",
       [](JamMessageBase& b) {
         b.SetPosition(1);
         b.ReadHeader();
         b.BeginNewMessage();
       }},
  };
  // The cases share one object and run in order, so each starts from the state the one before
  // left. "No header read" has to come first, while nothing has been loaded yet.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare(*base);
    base->DeleteMessage();
    EXPECT_EQ(base->status(), kJamNoHeaderLoaded);
    base->RewriteHeader();
    EXPECT_EQ(base->status(), kJamNoHeaderLoaded);
    EXPECT_TRUE(jamtest::ReadFiles(Path("users")) == before) << "a file changed";
  }
}

TEST_F(JamHeaderChange, DeleteTakesTheIndexAfreshUnderTheLock) {
  WriteThree(Path("users"));
  auto first = OpenJam(Path("users"));
  first->SeekFrom(1);  // caches the index window
  first->SetPosition(3);
  first->ReadHeader();
  // Meanwhile another node deletes message 2.
  auto other = OpenJam(Path("users"));
  other->SetPosition(2);
  other->ReadHeader();
  other->DeleteMessage();
  ASSERT_EQ(other->status(), 0);
  // This object's cached window still shows message 2 as live. Writing that old window back would
  // bring the message to life again, so the entry has to be read anew.
  first->DeleteMessage();
  EXPECT_EQ(first->status(), 0);
  Files f = jamtest::ReadFiles(Path("users"));
  EXPECT_EQ(Get32(f.jdx, 12), 0xFFFFFFFFu);  // 2 stays deleted
  EXPECT_EQ(Get32(f.jdx, 20), 0xFFFFFFFFu);
  EXPECT_EQ(jamtest::ActiveCount(f), 1u);
  EXPECT_EQ(jamtest::ModCounter(f), 12u);
  // Deleting what the other node deleted first counts nothing twice.
  first->SetPosition(1);
  // Both objects load header 1 while it is still live, so this one's copy carries no deleted flag.
  // It can learn of the other's delete only from the files.
  first->ReadHeader();
  other->SetPosition(1);
  other->ReadHeader();
  other->DeleteMessage();
  first->DeleteMessage();
  EXPECT_EQ(first->status(), 0);
  f = jamtest::ReadFiles(Path("users"));
  EXPECT_EQ(jamtest::ActiveCount(f), 0u);
  EXPECT_EQ(jamtest::ModCounter(f), 13u);
}

TEST_F(JamHeaderChange, FailuresLeaveTheCountersAsTheyWere) {
  struct Case {
    const char* what;
    dos::FaultRule rule;
    uint16_t code;
  } cases[] = {
      {"lock", {dos::FileCall::kLock, "*.jhr", 1, 33, true}, kJamLockFailed},
      {"index read", {dos::FileCall::kRead, "*.jdx", 1, 100, false}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    WriteThree(dir / "users");
    Files before = jamtest::ReadFiles(dir / "users");
    JamMessageBase base;
    base.SetBasePath(dir / "users");
    ASSERT_EQ(base.OpenBase(), 0);
    base.SetPosition(2);
    base.ReadHeader();
    // Armed only after the header is loaded, so the first matching call falls within DeleteMessage
    // and not in the preparation.
    dos::ArmFault(c.rule);
    base.DeleteMessage();
    dos::ClearFaults();
    // A failed lock is answered with the base's own code instead of the injected 33, while the
    // read error 100 comes through unchanged.
    EXPECT_EQ(base.status(), c.code);
    EXPECT_TRUE(jamtest::ReadFiles(dir / "users") == before) << "a file changed";
    EXPECT_FALSE(base.GetDeletedFlag());
    EXPECT_EQ(base.CountMessages(), 3);
  }
}

}  // namespace

}  // namespace msgbase
