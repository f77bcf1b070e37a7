// The base lock between processes: byte 0 of the .JHR, held by another node.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "msgbase/jam/jam_check.h"
#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_test_fixture.h"
#include "platform/file_faults.h"
#include "support/file_access.h"
#include "tests/testkit/child_process.h"

using support::BinaryFile;

namespace msgbase {

namespace {

using jamtest::Files;
using jamtest::Get32;
using jamtest::ParsedHeader;
using jamtest::ParseHeader;

class JamLock : public jamtest::JamTest {};

// Child side: opens the .JHR on a handle of its own and locks one byte.
int HoldLock(const std::string& jhr, uint32_t offset, BinaryFile& file) {
  if (!support::AssignFileName(file, jhr)) return 1;
  support::FileOpenMode = 0x42;
  if (!support::OpenFileRetry(file, 1)) return 2;
  if (support::LockRange(file, offset, 1) != 0) return 3;
  return 0;
}

TEST_F(JamLock, SaveAnswers5WhileAnotherProcessHoldsByteZero) {
  struct Case {
    const char* what;
    uint32_t locked_byte;
    uint16_t code;
    int delays;
  } cases[] = {
      {"byte 0 held past the retry limit", 0, kJamLockFailed, support::FileRetryCount},
      {"another byte does not keep writers out", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    std::string path = dir / "users";
    auto base = OpenJam(path);
    ASSERT_EQ(Post(*base, "A", "first\r"), 0);
    base->SetLastReadFor(7, 1);
    testkit::ChildProcess child([&](testkit::ChildProcess& self) {
      BinaryFile file;
      int held = HoldLock(path + ".jhr", c.locked_byte, file);
      self.SendToParent(held == 0 ? 'L' : 'E');
      self.ReadFromParent();
      return held;
    });
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.ReadFromChild(), 'L');
    Files before = jamtest::ReadFiles(path);
    delays_ = 0;
    EXPECT_EQ(Post(*base, "B", "second\r"), c.code);
    EXPECT_EQ(delays_, c.delays);
    if (c.code != 0) {
      EXPECT_TRUE(jamtest::ReadFiles(path) == before) << "a file changed";
      EXPECT_EQ(base->GetHighestNumber(), 1);
    } else {
      EXPECT_EQ(base->GetHighestNumber(), 2);
    }
    child.SendToChild('q');
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(StrayFiles(), std::vector<std::string>{});
  }
}

TEST_F(JamLock, BaseHeaderIsReadAfreshUnderTheLock) {
  std::string path = Path("users");
  auto base = OpenJam(path);  // its copy of the base header: empty, numbered from 1
  testkit::ChildProcess child([&](testkit::ChildProcess& self) {
    BinaryFile file;
    int held = HoldLock(path + ".jhr", 0, file);
    self.SendToParent(held == 0 ? 'L' : 'E');
    if (self.ReadFromParent() != 'w') return 10;
    // Another writer's work while it holds the lock: new counters, a
    // renumbered base, and its own creation date and reserved bytes.
    uint8_t raw[1024];
    uint16_t got = 0;
    if (!support::SeekFile(file, 0) || !support::ReadBlockRetry(file, raw, 1024, got) ||
        got != 1024)
      return 11;
    std::string h(reinterpret_cast<char*>(raw), 1024);
    jamtest::Put32(h, 4, 0x31323334);
    jamtest::Put32(h, 8, 77);
    jamtest::Put32(h, 12, 41);
    jamtest::Put32(h, 16, 0x51525354);
    jamtest::Put32(h, 20, 10);
    h.replace(24, 4, "rsvd");
    h.replace(1020, 4, "tail");
    if (!support::SeekFile(file, 0) || !support::WriteBlockRetry(file, h.data(), 1024)) return 12;
    if (support::UnlockRange(file, 0, 1) != 0) return 13;
    self.SendToParent('d');
    self.ReadFromParent();
    return 0;
  });
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.ReadFromChild(), 'L');
  // The first wait for the lock lets the other writer finish and let go.
  int waits = 0;
  dos::SetDelayForTests([&](uint32_t) {
    if (waits++ == 0) {
      child.SendToChild('w');
      EXPECT_EQ(child.ReadFromChild(), 'd');
    }
  });
  ASSERT_EQ(Post(*base, "A", "a\r"), 0);
  EXPECT_GE(waits, 1);
  Files f = jamtest::ReadFiles(path);
  EXPECT_EQ(jamtest::ActiveCount(f), 42u);
  EXPECT_EQ(jamtest::ModCounter(f), 78u);
  EXPECT_EQ(Get32(f.jhr, 20), 10u);
  EXPECT_EQ(Get32(f.jhr, 4), 0x31323334u);
  EXPECT_EQ(Get32(f.jhr, 16), 0x51525354u);
  EXPECT_EQ(f.jhr.substr(24, 4), "rsvd");
  EXPECT_EQ(f.jhr.substr(1020, 4), "tail");
  EXPECT_EQ(ParseHeader(f.jhr, 1024).msg_num, 10u);
  EXPECT_EQ(base->GetHighestNumber(), 10);
  child.SendToChild('q');
  EXPECT_EQ(child.Wait(), 0);
}

// Two processes saving into one base at once: every message gets its own
// number, header and text, and the counters add up.
TEST_F(JamLock, TwoWritersAtOnceKeepTheBaseWhole) {
  constexpr int kEach = 200;
  std::string path = Path("users");
  OpenJam(path);  // created before either writer starts
  dos::SetDelayForTests(
      [](uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
  auto write_all = [&](char who) {
    JamMessageBase base;
    base.SetBasePath(path);
    if (base.OpenBase() != 0) return 20;
    for (int i = 0; i < kEach; ++i) {
      std::string to = std::string(1, who) + " " + std::to_string(i);
      const std::string text =
          "text of " + to + std::string(static_cast<size_t>(i) * 37 % 300, who) + "\r";
      if (Post(base, to, text) != 0) return 21;
    }
    return base.CloseBase() == 0 ? 0 : 22;
  };
  testkit::ChildProcess child([&](testkit::ChildProcess& self) {
    self.SendToParent('R');
    if (self.ReadFromParent() != 'G') return 30;
    return write_all('c');
  });
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.ReadFromChild(), 'R');
  child.SendToChild('G');
  EXPECT_EQ(write_all('p'), 0);
  EXPECT_EQ(child.Wait(), 0);

  Files f = jamtest::ReadFiles(path);
  ASSERT_EQ(f.jdx.size(), 2u * kEach * 8);
  EXPECT_EQ(jamtest::ActiveCount(f), 2u * kEach);
  EXPECT_EQ(jamtest::ModCounter(f), 2u * kEach);
  std::map<uint32_t, uint32_t> headers, texts;  // offset -> length
  std::map<char, int> next_of;
  for (uint32_t k = 0; k < 2 * kEach; ++k) {
    SCOPED_TRACE(k);
    uint32_t at = Get32(f.jdx, k * 8 + 4);
    ParsedHeader h = ParseHeader(f.jhr, at);
    EXPECT_EQ(h.msg_num, k + 1);
    ASSERT_FALSE(h.subfields.empty());
    std::string to = h.subfields[0].second;
    EXPECT_EQ(Get32(f.jdx, k * 8), jamtest::NameCrc(to));
    char who = to[0];
    int i = std::stoi(to.substr(2));
    EXPECT_EQ(i, next_of[who]++);  // each writer's messages in its own order
    EXPECT_EQ(f.jdt.substr(h.text_offset, h.text_len),
              "text of " + to + std::string(static_cast<size_t>(i) * 37 % 300, who) + "\r");
    headers[at] = 76 + h.subfield_len;
    texts[h.text_offset] = h.text_len;
  }
  // Headers and texts lie end to end, none over another.
  uint32_t end = 1024;
  for (auto [at, len] : headers) {
    EXPECT_EQ(at, end);
    end = at + len;
  }
  EXPECT_EQ(end, f.jhr.size());
  end = 0;
  for (auto [at, len] : texts) {
    EXPECT_EQ(at, end);
    end = at + len;
  }
  EXPECT_EQ(end, f.jdt.size());
}

// On a file system shared between machines the unlock first syncs what was
// written under the lock, and answers the sync's failure: the writes may not
// have reached the server. The operation then fails, what it wrote stays
// (undoing it would be no surer), and the base goes on working. The fault
// is on the unlock, the second lock call on the .JHR.
TEST_F(JamLock, FailedUnlockFailsTheOperationAndKeepsWhatItWrote) {
  auto message_at = [](JamMessageBase& reader, int32_t number, const std::string& to,
                       const std::string& line) {
    reader.SetPosition(number);
    reader.ReadHeader();
    EXPECT_EQ(reader.GetRecipientName(), to);
    reader.BeginTextRead();
    EXPECT_EQ(reader.ReadLine(79), line);
  };
  struct Case {
    const char* what;
    std::function<uint16_t(JamMessageBase&)> run;  // on a base holding "A"; answers its code
    std::function<void(JamMessageBase&)> written;  // what a fresh reader finds
  } cases[] = {
      {"save", [](JamMessageBase& base) { return Post(base, "B", "second\r"); },
       [&](JamMessageBase& reader) { message_at(reader, 2, "B", "second"); }},
      {"save under the caller's lock",
       [](JamMessageBase& base) {
         EXPECT_TRUE(base.LockBase());
         EXPECT_EQ(Post(base, "B", "second\r"), 0);
         EXPECT_FALSE(base.UnlockBase());
         return base.status();
       },
       [&](JamMessageBase& reader) { message_at(reader, 2, "B", "second"); }},
      {"header change",
       [](JamMessageBase& base) {
         base.SetPosition(1);
         base.ReadHeader();
         base.SetReceivedFlag(true);
         base.RewriteHeader();
         return base.status();
       },
       [](JamMessageBase& reader) {
         reader.SetPosition(1);
         reader.ReadHeader();
         EXPECT_TRUE(reader.GetReceivedFlag());
       }},
      {"delete",
       [](JamMessageBase& base) {
         base.SetPosition(1);
         base.ReadHeader();
         base.DeleteMessage();
         return base.status();
       },
       [](JamMessageBase& reader) {
         reader.SeekFrom(1);
         EXPECT_NE(reader.GetMsgNumber(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    std::string path = dir / "users";
    auto base = OpenJam(path);
    ASSERT_EQ(Post(*base, "A", "first\r"), 0);
    dos::ArmFault({dos::FileCall::kLock, "*.jhr", 2, 101, false});
    EXPECT_EQ(c.run(*base), 101);
    EXPECT_EQ(dos::FaultsFired(), 1);
    dos::ClearFaults();
    c.written(*OpenJam(path));
    EXPECT_TRUE(CheckJamBase(path).sound());

    // The next save works, and lets the lock go for other writers.
    ASSERT_EQ(Post(*base, "C", "third\r"), 0);
    auto reader = OpenJam(path);
    message_at(*reader, reader->GetHighestNumber(), "C", "third");
    c.written(*reader);
    delays_ = 0;
    EXPECT_EQ(Post(*OpenJam(path), "D", "fourth\r"), 0);
    EXPECT_EQ(delays_, 0);
    EXPECT_TRUE(CheckJamBase(path).sound());
  }
}

}  // namespace

}  // namespace msgbase
