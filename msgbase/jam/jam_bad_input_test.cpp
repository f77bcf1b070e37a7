// Damaged bases, as a broken disk or careless software leaves them: the
// reader never crashes, never reads outside a buffer, always gets to an end,
// and leaves a status where a record makes no sense.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_test_fixture.h"

namespace msgbase {

namespace {

using jamtest::Message;
using jamtest::MessageTo;

class JamBadInput : public jamtest::JamTest {};

constexpr int kMaxSteps = 20000;

// Walks every message both ways with every reader; false when some reader
// did not get to an end within kMaxSteps.
bool ReadEverything(JamMessageBase& base) {
  for (bool forward : {true, false}) {
    if (forward)
      base.SeekFrom(0);
    else
      base.SeekFrom(base.GetHighestNumber());
    for (int messages = 0; base.PositionValid(); ++messages) {
      if (messages > kMaxSteps) return false;
      base.ReadHeader();
      base.GetSenderName();
      base.GetDateText();
      base.BeginTextRead();
      int steps = 0;
      while (!base.AtTextEnd()) {
        if (++steps > kMaxSteps) return false;
        base.ReadLine(79);
      }
      base.BeginTextRead();
      for (int i = 0; i < 100 && !base.AtTextEnd(); ++i) base.ReadChar();
      if (forward)
        base.SeekNextMsg();
      else
        base.SeekPrevMsg();
    }
  }
  for (const char* name : {"Caller", ""}) {
    base.BeginMailScan(name, "");
    for (int hits = 0; base.MailScanHit(); ++hits) {
      if (hits > kMaxSteps) return false;
      base.NextMailScan();
    }
  }
  base.GetLastReadFor(1);
  return true;
}

jamtest::Base ThreeMessages() {
  jamtest::Base fixture;
  for (const char* to : {"Caller", "Other", "Caller"}) {
    Message m = MessageTo(to, std::string("text for ") + to + "\rsecond line\r");
    m.subfields.emplace_back(2, "Sender");
    m.subfields.emplace_back(2000, "TZUTC: 0100");
    fixture.messages.push_back(m);
  }
  return fixture;
}

TEST_F(JamBadInput, DamagedMessagesEndInAStatus) {
  struct Case {
    const char* what;
    void (*damage)(jamtest::Base&);
    uint16_t header_status;  // of ReadHeader on message 2
    uint16_t text_status;    // after reading its text to the end
    const char* first_line;  // of message 2's text ("" when none)
  } cases[] = {
      {"header offset past the end of the file",
       [](jamtest::Base& b) { b.messages[1].header_offset = 0x00100000; }, 100, 0, ""},
      {"header offset inside the last header's bytes",
       [](jamtest::Base& b) { b.messages[1].header_offset = 1024 + 10; }, kJamBadRecord, 0, ""},
      {"header without its signature", [](jamtest::Base& b) { b.messages[1].bad_signature = true; },
       kJamBadRecord, 0, ""},
      {"text offset past the end of the text file",
       [](jamtest::Base& b) { b.messages[1].text_offset = 50000; }, 0, 100, ""},
      {"text length in the gigabytes",
       [](jamtest::Base& b) { b.messages[1].text_len = 0xFFFFFFF0; }, 0, 100, "text for Other"},
      {"text offset no position can reach",
       [](jamtest::Base& b) { b.messages[1].text_offset = 0x90000000; }, 0, kJamBadRecord, ""},
      {"subfield length in the gigabytes",
       [](jamtest::Base& b) { b.messages[1].subfields[0].length = 0xFFFFFF00; }, 0, 0,
       "text for Other"},
      {"subfield area length in the gigabytes",
       [](jamtest::Base& b) { b.messages[1].subfield_len = 0xFFFFFFFF; }, 0, 0, "text for Other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    jamtest::Base fixture = ThreeMessages();
    c.damage(fixture);
    jamtest::WriteBase(dir / "users", fixture);
    JamMessageBase base;
    base.SetBasePath(dir / "users");
    ASSERT_EQ(base.OpenBase(), 0);
    EXPECT_TRUE(ReadEverything(base));
    base.SetPosition(2);
    base.ReadHeader();
    EXPECT_EQ(base.status(), c.header_status);
    if (c.header_status != 0) {
      EXPECT_EQ(base.GetRecipientName(), "");
      base.DeleteMessage();  // nothing to delete: the header is not at hand
      EXPECT_EQ(base.status(), kJamNoHeaderLoaded);
      continue;
    }
    base.BeginTextRead();
    std::string first;
    int lines = 0;
    while (!base.AtTextEnd() && lines < kMaxSteps) {
      std::string line = base.ReadLine(79);
      if (line.empty() || line[0] != '\x01') {
        if (lines++ == 0) first = line;
      }
    }
    EXPECT_EQ(first, c.first_line);
    EXPECT_EQ(base.status(), c.text_status);
    // The messages around it read as ever.
    base.SetPosition(3);
    base.ReadHeader();
    EXPECT_EQ(base.status(), 0);
    EXPECT_EQ(base.GetSenderName(), "Sender");
  }
}

TEST_F(JamBadInput, SubfieldRunningPastTheBufferIsCutThere) {
  // The last header of the file: its recipient claims far more than is there.
  jamtest::Base fixture;
  Message m = MessageTo("Caller", "x\r");
  m.subfields = {{2, "Sender"}, {3, "Caller", 5000}};
  fixture.messages.push_back(m);
  jamtest::WriteBase(Path("users"), fixture);
  auto base = OpenJam(Path("users"));
  base->SetPosition(1);
  base->ReadHeader();
  EXPECT_EQ(base->GetSenderName(), "Sender");
  EXPECT_EQ(base->GetRecipientName(), "Caller");
}

TEST_F(JamBadInput, OddBaseNumbersAndIndexes) {
  struct Case {
    const char* what;
    uint32_t base_msg_num;
    int32_t highest;
    uint16_t save;
  } cases[] = {
      {"base number 0", 0, 2, 0},
      {"base number near the top", 0x7FFFFFF0, 0x7FFFFFF2, 0},
      {"base number past what a number holds", 0xFFFFFFF0, 0x7FFFFFFE, kJamBadRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    jamtest::Base fixture = ThreeMessages();
    fixture.base_msg_num = c.base_msg_num;
    fixture.index_tail = "\x05\x06";
    jamtest::WriteBase(dir / "users", fixture);
    JamMessageBase base;
    base.SetBasePath(dir / "users");
    ASSERT_EQ(base.OpenBase(), 0);
    EXPECT_EQ(base.GetHighestNumber(), c.highest);
    EXPECT_TRUE(ReadEverything(base));
    EXPECT_EQ(Post(base, "New", "new\r"), c.save);
  }
}

// Random damage to a sound base, many times over: whatever the bytes, every
// reader gets to an end without touching memory it does not own (the
// sanitizers watch), and so do a save and a delete.
TEST_F(JamBadInput, RandomDamageNeverBreaksTheReader) {
  jamtest::Base fixture = ThreeMessages();
  fixture.messages[0].subfields.emplace_back(2001, "1/2 3/4");
  fixture.messages[2].text = std::string(9000, 'z') + "\r";
  fixture.last_read = {{1, 1, 2, 3}};
  const jamtest::Files sound = jamtest::BuildFiles(fixture);
  std::mt19937 random(20240601);
  const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFF00, 4000, 1024};
  for (int round = 0; round < 250; ++round) {
    SCOPED_TRACE(round);
    jamtest::Files f = sound;
    for (int hit = 0; hit < 3; ++hit) {
      std::string& file = (random() % 3 == 0) ? f.jdx : f.jhr;
      if (file.size() < 4) continue;
      size_t at = random() % (file.size() - 3);
      if (random() % 2 == 0)
        jamtest::Put32(file, at & ~size_t{3}, values[random() % std::size(values)]);
      else
        file[at] = static_cast<char>(random());
    }
    if (random() % 4 == 0) f.jhr.resize(random() % f.jhr.size());
    if (random() % 4 == 0) f.jdt.resize(random() % (f.jdt.size() + 1));
    testkit::TempDir dir;
    jamtest::WriteFiles(dir / "users", f);
    JamMessageBase base;
    base.SetBasePath(dir / "users");
    if (base.OpenBase() != 0) continue;
    ASSERT_TRUE(ReadEverything(base));
    base.SeekFrom(0);
    if (base.PositionValid()) {
      base.ReadHeader();
      base.DeleteMessage();
    }
    Post(base, "Caller", "after the damage\r");  // may fail on a damaged base; must not crash
    ASSERT_TRUE(ReadEverything(base));
  }
}

}  // namespace

}  // namespace msgbase
