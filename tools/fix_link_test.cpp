// rvqmsg fix and link: every damaged fixture and randomly damaged base is
// either made sound (check clean afterwards, what was readable still
// reads) or left byte for byte as it was; the torn tails a crash leaves,
// counters, the Squish index after another program's delete, orphan
// compose files; the lock refusal; reply links from kludges and subjects.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/file_access.h"
#include "tests/reliability/packed_base.h"
#include "tests/testkit/le_bytes.h"
#include "tests/testkit/run_program.h"
#include "tests/testkit/temp_dir.h"
#include "tools/tools_test_bases.h"

namespace rvqmsg_test {
namespace {

namespace fs = std::filesystem;

// The directory that holds the base's files, for packing them. An area is a format letter followed
// by a path; where that path names a file, "J/tmp/x/users" gives "/tmp/x", otherwise the path is
// itself the directory. The letter must be a known one, since the lookup's result is used
// directly.
std::string DirOf(const std::string& area) {
  const msgbase::BaseFormat& format = *msgbase::FindBaseFormat(area[0]);
  return format.path_names_file ? fs::path(area.substr(1)).parent_path().string() : area.substr(1);
}

// Fix makes the base sound or leaves it as it was; dry-run changes nothing.
void ExpectFixSoundOrUnchanged(const std::string& area) {
  // The packed copy taken here is the reference for both comparisons below, after the dry run and
  // after a refused fix, so it has to be made before the first command runs.
  const std::string dir = DirOf(area);
  const std::string before = reliability::PackBase(area[0], dir);
  Output o = Rvqmsg({"fix", "--dry-run", area});
  EXPECT_EQ(reliability::PackBase(area[0], dir), before) << "--dry-run wrote";
  // The dry run's status is kept because it must foretell the real run's: 0 when the base can be
  // made sound, 1 when it cannot.
  const int planned = o.status;
  o = Rvqmsg({"fix", area});
  EXPECT_EQ(o.status, planned) << o.out;
  if (o.status == 0) {
    const Output check = Rvqmsg({"check", area});
    EXPECT_EQ(check.status, 0) << "fix said:\n" << o.out << "check says:\n" << check.out;
    // A status of 0 is not enough, since check can pass with only a warning and still list a
    // "fix:" line; none may remain after a repair.
    EXPECT_EQ(check.out.find("fix:"), std::string::npos) << check.out;
    // And once more: nothing is left to do.
    const Output again = Rvqmsg({"fix", area});
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("nothing to change"), std::string::npos) << again.out;
  } else {
    // Status 2 would mean that fix hit an error; a base it declines to repair has to end in 1 with
    // at least one reason printed.
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.out.find("cannot repair: "), std::string::npos) << o.out;
    EXPECT_EQ(reliability::PackBase(area[0], dir), before) << "a refused fix wrote";
  }
}

class FixBases : public KnownBases {};

TEST_F(FixBases, EveryDamagedFixtureIsMadeSoundOrLeftAsItWas) {
  const fs::path fixtures = fs::path(RVQ_SOURCE_DIR) / "tests/fixtures/damaged";
  for (const char* folder : {"fido", "jam", "squish"}) {
    for (const auto& e : fs::directory_iterator(fixtures / folder)) {
      SCOPED_TRACE(e.path().string());
      testkit::TempDir dir;
      // The folder's first letter picks the format: "fido" gives F, "jam" gives J, and what is
      // left, "squish", gives S. A new folder in the list above needs its own case here, or it
      // would be unpacked as Squish.
      const char letter = folder[0] == 'f' ? 'F' : folder[0] == 'j' ? 'J' : 'S';
      std::string base_path;
      ASSERT_TRUE(reliability::UnpackBase(letter, testkit::ReadHostFile(e.path().string()),
                                          dir.path(), base_path));
      const std::string area = std::string(1, letter) + base_path;
      // A fixture on which check prints nothing is passed over, as there is no finding for fix to
      // act on.
      if (!Rvqmsg({"check", area}).out.empty()) ExpectFixSoundOrUnchanged(area);
    }
  }
}

TEST_F(FixBases, RandomDamageIsMadeSoundOrLeftAsItWas) {
  // The fixed seed gives the same sequence of numbers on each run. Which file receives which
  // number still depends on the order in which the directory iterator returns the files, and that
  // order is unspecified.
  std::mt19937 random(20250101);
  for (char letter : msgbase::kBaseFormatLetters) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(1, letter) + " round " + std::to_string(round));
      testkit::TempDir dir;
      const std::string area = AreaIn(letter, dir.path(), "base");
      ASSERT_TRUE(WriteMessages(area, KnownMessages()));
      for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        // Empty files are skipped because the remainder by their size below would divide by zero.
        if (!e.is_regular_file() || fs::file_size(e.path()) == 0) continue;
        std::string bytes = testkit::ReadHostFile(e.path().string());
        // One byte in each file is overwritten, and the new value may happen to equal the old one,
        // so a round can leave a file as it was.
        bytes[random() % bytes.size()] = static_cast<char>(random());
        // Rounds 3, 7, 11, 15 and 19 also shorten each file, by 0 to 39 bytes. The cut is always
        // less than the file's size, so at least one byte stays: a file of 10 bytes loses at most
        // 9.
        if (round % 4 == 3)
          bytes.resize(bytes.size() - random() % std::min<size_t>(bytes.size(), 40));
        testkit::WriteHostFile(e.path().string(), bytes);
      }
      ExpectFixSoundOrUnchanged(area);
    }
  }
}

// The tails a save stopped by a crash or a power cut leaves behind.
TEST_F(FixBases, JamTornTailsAreTakenOffAndTheCountFollows) {
  struct Case {
    const char* name;
    std::string tail;  // appended to the index
  };
  // An index entry is eight bytes, with the header's offset in the last four. The second tail
  // keeps its first four bytes zero and sets only that offset, to a place far beyond the small
  // header file.
  const std::string zeros(8, '\0');
  std::string past(8, '\0');
  testkit::Put32(past, 4, 0x00FFFFF0);
  const std::vector<Case> cases = {{"an entry of zeros", zeros},
                                   {"an entry past the headers", past},
                                   {"two of them and part of a third", zeros + past + "abc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's position in the vector gives each base its own name, torn0 to torn2, since all of
    // them share one directory. This relies on c being a reference into cases, not a copy.
    const std::string name = std::string("torn") + std::to_string(&c - cases.data());
    const std::string area = MakeKnownBase('J', name);
    // The listing is taken before the damage, so that the comparison at the end shows that the
    // four real messages came through the repair.
    const std::string list = Rvqmsg({"list", area}).out;
    const std::string jdx = testkit::FindHostFile(dir_.path(), name + ".jdx");
    const std::string jhr = testkit::FindHostFile(dir_.path(), name + ".jhr");
    testkit::WriteHostFile(jdx, testkit::ReadHostFile(jdx) + c.tail);
    std::string header = testkit::ReadHostFile(jhr);
    // The count at offset 12 is raised as if the whole entries of the tail were messages. The
    // third tail has 19 bytes, and 19 / 8 is 2, so the count says 6; the first two tails make it
    // 5. Fix has to bring each back to 4.
    testkit::Put32(header, 12, 4 + static_cast<uint32_t>(c.tail.size() / 8));  // ahead
    testkit::WriteHostFile(jhr, header);
    EXPECT_EQ(Rvqmsg({"check", area}).status, 1);

    const Output o = Rvqmsg({"fix", area});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("changed: the torn tail of the index is taken off"), std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("becomes 4"), std::string::npos) << o.out;
    EXPECT_EQ(Rvqmsg({"check", area}).status, 0);
    EXPECT_EQ(Rvqmsg({"list", area}).out, list);
  }
}

TEST_F(FixBases, JamCountAndRecipientCrcAreSetAgain) {
  const std::string area = MakeKnownBase('J', "counts");
  const std::string jdx = testkit::FindHostFile(dir_.path(), "counts.jdx");
  const std::string jhr = testkit::FindHostFile(dir_.path(), "counts.jhr");
  std::string index = testkit::ReadHostFile(jdx);
  // Entries are eight bytes with the CRC first, so offset 8 is the start of the second entry.
  testkit::Put32(index, 8, 0x12345678);  // message 2's CRC
  testkit::WriteHostFile(jdx, index);
  std::string header = testkit::ReadHostFile(jhr);
  testkit::Put32(header, 12, 9);
  testkit::WriteHostFile(jhr, header);
  const Output check = Rvqmsg({"check", area});
  EXPECT_EQ(check.status, 1);
  // Check must already announce both repairs without making them; the fix below then has the same
  // two still to do.
  EXPECT_NE(check.out.find("fix: message 2: its index entry gets the CRC of 'Jane Sysop'"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("fix: the active count 9 becomes 4"), std::string::npos) << check.out;

  const Output o = Rvqmsg({"fix", "--json", area});
  EXPECT_EQ(o.status, 0);
  const nlohmann::json j = nlohmann::json::parse(o.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << o.out;
  EXPECT_EQ(j["status"], "done");
  // One change for the CRC and one for the active count.
  EXPECT_EQ(j["changes"].size(), 2u) << o.out;
  EXPECT_EQ(Rvqmsg({"check", area}).status, 0);
  // The modification counter says that the base changed.
  EXPECT_EQ(testkit::Get32(testkit::ReadHostFile(jhr), 8), testkit::Get32(header, 8) + 1);
}

// Another program's delete leaves the index longer than num_msg: every
// message reads, so check warns, and fix cuts it.
TEST_F(FixBases, SquishIndexLongerThanNumMsgIsAWarningThatFixTrims) {
  const std::string area = MakeKnownBase('S', "longer");
  const std::string sqd = testkit::FindHostFile(dir_.path(), "longer.sqd");
  const std::string sqi = testkit::FindHostFile(dir_.path(), "longer.sqi");
  // The last message taken off the chain as such a delete does.
  msgbase::BaseHandle base;
  // The base is closed before its files are read again below, so that the index on disk is the one
  // the delete left, with message 4 gone.
  ASSERT_TRUE(msgbase::OpenArea(base, area));
  base->SeekFrom(4);
  base->ReadHeader();
  base->DeleteMessage();
  ASSERT_TRUE(msgbase::CloseArea(base));
  const std::string index = testkit::ReadHostFile(sqi);
  // Three entries of 12 bytes remain. This size must hold before the filler is added, because the
  // messages expected below count 4 entries against a num_msg of 3.
  ASSERT_EQ(index.size(), 36u);
  testkit::WriteHostFile(sqi, index + std::string(12, '\x07'));
  const std::string list = Rvqmsg({"list", area}).out;

  Output o = Rvqmsg({"check", area});
  // A warning alone keeps the status at 0, although check also prints a planned fix.
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("warning: the index holds 4 entries, num_msg is 3"), std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("fix: the index is cut from 4 entries"), std::string::npos) << o.out;
  o = Rvqmsg({"fix", area});
  EXPECT_EQ(o.status, 0) << o.out;
  // The cut must take off exactly the 12 filler bytes and leave the three real entries as they
  // were.
  EXPECT_EQ(testkit::ReadHostFile(sqi), index);
  o = Rvqmsg({"check", area});
  EXPECT_EQ(o.out.find("warning:"), std::string::npos) << o.out;
  EXPECT_EQ(Rvqmsg({"list", area}).out, list);
  (void)sqd;
}

TEST_F(FixBases, OnlyComposeFilesOfWritersThatAreGoneAreRemoved) {
  const std::string area = MakeKnownBase('F', "msgs");
  const fs::path dir = area.substr(1);
  // Both files have eight-digit names and no message extension, and both were just written.
  // Setting one back by two hours is what makes it count as abandoned, while the fresh one must be
  // taken for a message still being written.
  testkit::WriteHostFile((dir / "12345678").string(), std::string(200, 'x'));
  testkit::WriteHostFile((dir / "87654321").string(), std::string(200, 'y'));
  fs::last_write_time(dir / "12345678", fs::file_time_type::clock::now() - std::chrono::hours(2));
  const std::string list = Rvqmsg({"list", area}).out;

  Output o = Rvqmsg({"fix", "--dry-run", area});
  EXPECT_EQ(o.status, 0);
  // The dry run names the file and its size but must not delete it, which the next check confirms
  // before the real run.
  EXPECT_NE(o.out.find("would change: 12345678 (200 bytes) is removed"), std::string::npos)
      << o.out;
  EXPECT_TRUE(fs::exists(dir / "12345678"));
  o = Rvqmsg({"fix", area});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("left: 87654321, a message being composed"), std::string::npos) << o.out;
  EXPECT_FALSE(fs::exists(dir / "12345678"));
  EXPECT_TRUE(fs::exists(dir / "87654321"));
  // Neither the compose files nor the removal of one may show in the listing of messages.
  EXPECT_EQ(Rvqmsg({"list", area}).out, list);
}

TEST_F(FixBases, ABaseLockedThroughEveryRetryIsLeftAlone) {
  // The delay between lock attempts is replaced by one that returns at once, so the retries run
  // out without real waiting. The hook is global to the program and is put back at the end of the
  // test.
  dos::SetDelayForTests([](uint32_t) {});
  for (char letter : {'J', 'S'}) {
    SCOPED_TRACE(letter);
    const std::string name = std::string("locked") + letter;
    const std::string area = MakeKnownBase(letter, name);
    const std::string main_file =
        testkit::FindHostFile(dir_.path(), name + (letter == 'J' ? ".jhr" : ".sqd"));
    // The header gets a wrong number first, at offset 12 for JAM and 8 for Squish, so that fix has
    // a reason to write. Without it an unchanged file would prove nothing about the lock.
    std::string header = testkit::ReadHostFile(main_file);
    testkit::Put32(header, letter == 'J' ? 12 : 8, 9);  // active_msgs, high_msg
    testkit::WriteHostFile(main_file, header);
    support::BinaryFile holder;
    ASSERT_EQ(support::OpenRecordFile(holder, main_file, support::kOpenReadWriteDenyNone, 1), 0);
    // The holder keeps a lock on the first byte of the main file while both commands run. It is
    // released only after the loop, so each attempt of fix and of link meets it.
    ASSERT_EQ(support::LockRange(holder, 0, 1), 0);
    for (const char* command : {"fix", "link"}) {
      const Output o = Rvqmsg({command, area});
      EXPECT_EQ(o.status, 1) << command;
      EXPECT_NE(o.err.find("is locked by another program"), std::string::npos) << o.err;
      // The wrong number must still be there: a command that cannot get the lock may not write
      // even a correct value.
      EXPECT_EQ(testkit::ReadHostFile(main_file), header);
    }
    EXPECT_EQ(support::UnlockRange(holder, 0, 1), 0);
    EXPECT_EQ(support::CloseBinaryFile(holder), 0);
  }
  dos::SetDelayForTests(nullptr);
}

// A thread of replies by kludges, one by its subject, and a reply to a
// message elsewhere.
std::vector<KnownMessage> Thread() {
  auto message = [](const std::string& subject, std::vector<std::string> kludges) {
    KnownMessage m;
    m.from = "Jane Sysop";
    m.to = "All";
    m.subject = subject;
    m.date = "01-02-24";
    m.time = "10:00";
    m.kludges = std::move(kludges);
    m.lines = {"Text of " + subject};
    return m;
  };
  // Message 2 answers 1 because its REPLY matches the MSGID of 1. Message 4 has no kludges and can
  // be tied to 1 only by "Re: Rates". Message 5 has a REPLY that matches no MSGID here, and it
  // must stay unlinked even though its subject fits message 3.
  return {message("Rates", {"\x01MSGID: 1:1/1 0001"}),
          message("Re: Rates", {"\x01MSGID: 1:1/2 0002", "\x01REPLY: 1:1/1 0001"}),
          message("Other", {"\x01MSGID: 1:1/1 0003"}), message("Re: Rates", {}),
          message("RE: Other", {"\x01MSGID: 1:1/3 0005", "\x01REPLY: 1:9/9 0999"})};
}

TEST_F(FixBases, LinkRebuildsTheRepliesAndChangesNothingElse) {
  for (char letter : msgbase::kBaseFormatLetters) {
    SCOPED_TRACE(letter);
    testkit::TempDir dir;
    const std::string area = AreaIn(letter, dir.path(), "thread");
    ASSERT_TRUE(WriteMessages(area, Thread()));
    // The raw text of each message is kept from before the link, to show later that only the reply
    // fields moved.
    std::vector<std::string> raw;
    for (int n = 1; n <= 5; ++n)
      raw.push_back(Rvqmsg({"show", "--raw", area, std::to_string(n)}).out);

    Output o = Rvqmsg({"link", "--dry-run", area});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("would change: message 1: replies to 0"), std::string::npos) << o.out;
    o = Rvqmsg({"link", area});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    struct Want {
      int reply_to, first_reply, next_reply;
    };
    // Squish keeps no next reply: its replies list holds them all.
    const bool next = letter == 'J';
    // One row for each message, in order. Message 1 points to its first reply, 2. Messages 2 and 4
    // point back to 1, and in JAM 2 also leads on to 4, which makes the chain 1, 2, 4. Messages 3
    // and 5 keep zeros.
    const std::vector<Want> want = {
        {0, 2, 0}, {1, 0, next ? 4 : 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    for (int n = 1; n <= 5; ++n) {
      SCOPED_TRACE(n);
      const nlohmann::json j =
          nlohmann::json::parse(Rvqmsg({"show", "--json", area, std::to_string(n)}).out);
      EXPECT_EQ(j["reply_to"], want[static_cast<size_t>(n - 1)].reply_to);
      EXPECT_EQ(j["first_reply"], want[static_cast<size_t>(n - 1)].first_reply);
      EXPECT_EQ(j["next_reply"], want[static_cast<size_t>(n - 1)].next_reply);
      EXPECT_EQ(Rvqmsg({"show", "--raw", area, std::to_string(n)}).out,
                raw[static_cast<size_t>(n - 1)]);
    }
    EXPECT_EQ(Rvqmsg({"check", area}).status, 0);
    // A second link must find its own result already in place.
    o = Rvqmsg({"link", area});
    EXPECT_NE(o.out.find("nothing to change"), std::string::npos) << o.out;
  }
}

// As a sysop runs them: the JAM base whose last index entry is all
// zeros, and a link, on the built program.
TEST_F(FixBases, ATornJamTailAndALinkOnTheBuiltProgram) {
  testkit::TempDir dir;
  const std::string area = AreaIn('J', dir.path(), "users");
  ASSERT_TRUE(WriteMessages(area, Thread()));
  const std::string jdx = testkit::FindHostFile(dir.path(), "users.jdx");
  // Only the index grows here; the header's active count is left at 5 and stays right. The repair
  // is therefore the single change expected below, unlike the torn tails above, where the count is
  // wrong too.
  testkit::WriteHostFile(jdx, testkit::ReadHostFile(jdx) + std::string(8, '\0'));
  const std::string rvqmsg = testkit::BinDir() + "/rvqmsg";
  auto run = [&](std::vector<std::string> args) {
    testkit::ProgramRun r;
    r.program = rvqmsg;
    r.args = std::move(args);
    return testkit::RunProgram(r);
  };
  testkit::ProgramResult r = run({"fix", area});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");  // no terminal: no bar
  EXPECT_NE(r.out.find(" 1 change made"), std::string::npos) << r.out;
  r = run({"check", area});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  r = run({"link", "--json", area});
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << r.out;
  // Messages 1, 2 and 4 get new links; 3 and 5 have none to set, so they are not reported.
  EXPECT_EQ(j["changes"].size(), 3u) << r.out;
  // Without its format letter the argument is no area, which is an error with status 2 and not a
  // refused repair with status 1.
  r = run({"fix", area.substr(1)});
  EXPECT_EQ(r.exit_status, 2);
}

}  // namespace
}  // namespace rvqmsg_test
