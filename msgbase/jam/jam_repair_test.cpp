// What a power cut leaves of a JAM creation or save, and how the next open,
// the next save and RepairBase mend it. The model of a disk at every write
// (tests/powercut_model) judges whole posting runs; these pin each state.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "msgbase/jam/jam_check.h"
#include "msgbase/jam/jam_message_base.h"
#include "msgbase/jam/jam_test_fixture.h"
#include "platform/dos_file.h"
#include "platform/file_faults.h"

namespace msgbase {

namespace {

using jamtest::Files;
using jamtest::Get32;
using jamtest::MessageTo;

class JamRepair : public jamtest::JamTest {
 protected:
  void TearDown() override {
    dos::SetSyncBeforeNaming(false);
    jamtest::JamTest::TearDown();
  }
  // The texts of the messages a reader finds, in order.
  static std::vector<std::string> Texts(JamMessageBase& base) {
    std::vector<std::string> texts;
    for (base.SeekFrom(0); base.PositionValid(); base.SeekNextMsg()) {
      base.ReadHeader();
      base.BeginTextRead();
      std::string text;
      while (!base.AtTextEnd()) text += base.ReadChar();
      texts.push_back(text);
    }
    return texts;
  }
  static std::vector<std::string> Problems(const std::string& path) {
    return CheckJamBase(path).problems;
  }
};

// A cut inside CreateBase can keep the header file's name (made last) and
// lose the others: the next open makes them, and the base takes messages.
TEST_F(JamRepair, OpenMakesTheSideFilesACutCreationLost) {
  struct Case {
    const char* what;
    std::vector<const char*> lost;
  } cases[] = {
      {"text file", {".jdt"}},
      {"index file", {".jdx"}},
      {"last-read file", {".jlr"}},
      {"all three", {".jdt", ".jdx", ".jlr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    const std::string path = dir / "users";
    jamtest::WriteBase(path, jamtest::Base{});
    for (const char* ext : c.lost) ASSERT_TRUE(std::filesystem::remove(path + ext));
    JamMessageBase base;
    base.SetBasePath(path);
    ASSERT_EQ(base.OpenBase(), 0);
    JamRepairs done;
    ASSERT_EQ(base.RepairBase(JamRecount::kWhenTraced, done), 0);
    EXPECT_EQ(done.side_files_made, static_cast<int>(c.lost.size()));
    EXPECT_TRUE(done.Mended());
    ASSERT_EQ(Post(base, "A", "a\r"), 0);
    EXPECT_EQ(Texts(base), std::vector<std::string>{"a\r"});
    EXPECT_EQ(Problems(path), std::vector<std::string>{});
    EXPECT_EQ(jamtest::ReadFiles(path).jlr, "");
  }
}

// Without a whole header file there is no base to mend: nothing is made.
TEST_F(JamRepair, OpenMakesNothingBesideAHeaderFileThatIsNotWhole) {
  testkit::WriteHostFile(Path("users.jhr"), std::string("JAM\0", 4));
  JamMessageBase base;
  base.SetBasePath(Path("users"));
  EXPECT_EQ(base.OpenBase(), 100);
  EXPECT_EQ(testkit::ListHostDir(dir_.path()), std::vector<std::string>{"users.jhr"});
}

// The states a cut save leaves (text, header, base header, index entry
// written in that order; a durable save syncs before the base header and
// before the index entry), each mended by the next save.
TEST_F(JamRepair, NextSaveMendsWhatACutSaveLeft) {
  struct Case {
    const char* what;
    uint32_t active;         // the count the cut left
    bool unindexed_header;   // the cut save's header stands past the last message
    std::string index_tail;  // what the cut left of its index entry
    uint32_t torn;
    bool recounted;
  } cases[] = {
      {"cut before the base header: text and header only", 2, true, "", 0, true},
      {"cut before the index entry: one ahead", 3, true, "", 0, true},
      {"index entry of zeros", 3, true, std::string(8, '\0'), 1, true},
      {"index entry in part", 3, true, std::string(3, '\x55'), 1, true},
      {"nothing of the save", 2, false, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempDir dir;
    const std::string path = dir / "users";
    jamtest::Base fixture;
    fixture.messages = {MessageTo("A", "a\r"), MessageTo("B", "b\r")};
    fixture.active = c.active;
    Files files = jamtest::BuildFiles(fixture);
    if (c.unindexed_header) {
      jamtest::Base cut;
      cut.messages = {MessageTo("C", "cut\r")};
      files.jhr += jamtest::BuildFiles(cut).jhr.substr(1024);
      files.jdt += "cut\r";
    }
    files.jdx += c.index_tail;
    jamtest::WriteFiles(path, files);

    auto base = OpenJam(path);
    EXPECT_EQ(Texts(*base), (std::vector<std::string>{"a\r", "b\r"}));
    JamRepairs done;
    ASSERT_EQ(base->RepairBase(JamRecount::kWhenTraced, done), 0);
    EXPECT_EQ(done.torn_entries, c.torn);
    EXPECT_EQ(done.recounted, c.recounted);
    if (c.recounted) {
      EXPECT_EQ(done.count_before, c.active);
      EXPECT_EQ(done.count_after, 2u);
    }
    EXPECT_EQ(Problems(path), std::vector<std::string>{});
    ASSERT_EQ(Post(*base, "D", "d\r"), 0);
    EXPECT_EQ(Texts(*base), (std::vector<std::string>{"a\r", "b\r", "d\r"}));
    Files after = jamtest::ReadFiles(path);
    EXPECT_EQ(jamtest::ActiveCount(after), 3u);
    EXPECT_EQ(Problems(path), std::vector<std::string>{});
  }
}

// A count that another program's unsynced save left behind, or ahead, has
// no trace in the files: only a full recount finds it, as rvqmsg fix asks.
TEST_F(JamRepair, OnlyAFullRecountFindsACountWithoutATrace) {
  for (uint32_t left : {1u, 3u, 2u}) {
    SCOPED_TRACE(left);
    testkit::TempDir dir;
    const std::string path = dir / "users";
    jamtest::Base fixture;
    fixture.messages = {MessageTo("A", "a\r"), MessageTo("B", "b\r"), MessageTo("C", "c\r")};
    fixture.messages[1].deleted = true;
    fixture.active = left;
    jamtest::WriteBase(path, fixture);
    auto base = OpenJam(path);
    JamRepairs done;
    ASSERT_EQ(base->RepairBase(JamRecount::kWhenTraced, done), 0);
    EXPECT_FALSE(done.recounted);
    ASSERT_EQ(base->RepairBase(JamRecount::kAlways, done), 0);
    EXPECT_TRUE(done.recounted);
    EXPECT_EQ(done.count_before, left);
    EXPECT_EQ(done.count_after, 2u);
    EXPECT_EQ(done.Mended(), left != 2u);
    EXPECT_EQ(jamtest::ActiveCount(jamtest::ReadFiles(path)), 2u);
  }
}

// Headers deleted at the end stand past the last message's: the save counts
// again (the same count), and a whole deleted message stays.
TEST_F(JamRepair, DeletedMessagesAtTheEndAreCountedAgainAndKept) {
  jamtest::Base fixture;
  fixture.messages = {MessageTo("A", "a\r"), MessageTo("B", "b\r")};
  fixture.messages[1].deleted = true;
  jamtest::WriteBase(Path("users"), fixture);
  const Files before = jamtest::ReadFiles(Path("users"));
  auto base = OpenJam(Path("users"));
  JamRepairs done;
  ASSERT_EQ(base->RepairBase(JamRecount::kWhenTraced, done), 0);
  EXPECT_TRUE(done.recounted);
  EXPECT_FALSE(done.Mended());
  EXPECT_TRUE(jamtest::ReadFiles(Path("users")) == before);
}

// A durable save: the text and header are synced before the base header is
// written, and the base header before the index entry.
TEST_F(JamRepair, ADurableSaveSyncsBeforeItCountsAndBeforeItIndexes) {
  auto base = OpenJam(Path("users"));
  ASSERT_EQ(Post(*base, "A", "a\r"), 0);
  ASSERT_EQ(dos::SyncChanges(), 0);  // what came before is not this save's
  dos::SetSyncBeforeNaming(true);
  std::vector<std::string> steps;
  auto note = [&](const std::string& step) { return [&steps, step] { steps.push_back(step); }; };
  for (auto [call, pattern, step] : {std::tuple{dos::FileCall::kWrite, "*.jdt", "text"},
                                     std::tuple{dos::FileCall::kWrite, "*.jhr", "jhr"},
                                     std::tuple{dos::FileCall::kWrite, "*.jdx", "index"},
                                     std::tuple{dos::FileCall::kSync, "*.jdt", "sync jdt"},
                                     std::tuple{dos::FileCall::kSync, "*.jhr", "sync jhr"},
                                     std::tuple{dos::FileCall::kSync, "*.jdx", "sync jdx"}}) {
    dos::ArmFault({.call = call, .pattern = pattern, .persistent = true, .run_before = note(step)});
  }
  ASSERT_EQ(Post(*base, "B", "b\r"), 0);
  // The text and header, synced; the counters, synced; the index entry,
  // which the caller's barrier makes durable.
  EXPECT_EQ(steps, (std::vector<std::string>{"text", "jhr", "sync jdt", "sync jhr", "jhr",
                                             "sync jhr", "index"}));
  dos::ClearFaults();
  // A sync that fails fails the save and leaves the base as it was.
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    const Files before = jamtest::ReadFiles(Path("users"));
    dos::ArmFault({dos::FileCall::kSync, "*.jhr", nth, 101, false});
    EXPECT_EQ(Post(*base, "C", "c\r"), 101);
    dos::ClearFaults();
    const Files after = jamtest::ReadFiles(Path("users"));
    EXPECT_EQ(after.jhr, before.jhr);
    EXPECT_EQ(after.jdx, before.jdx);
  }
  EXPECT_EQ(Texts(*base), (std::vector<std::string>{"a\r", "b\r"}));
}

}  // namespace

}  // namespace msgbase
