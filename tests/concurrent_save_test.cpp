// Many writers saving into one base at the same moment, through the library:
// every message whose save answered 0 is there exactly once with its exact
// text, every other one is absent, the numbers are unique and the base is
// consistent on disk. Half the writers keep the base open for all their
// saves (as a mail tool does); the others open and close it per message (as
// posting runs do).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/savers.h"
#include "tests/reliability/scale.h"
#include "tests/testkit/child_process.h"
#include "tests/testkit/temp_dir.h"

using msgbase::BaseHandle;
using msgbase::CloseArea;
using msgbase::MakeBase;
using msgbase::OpenArea;

namespace rvquil_test {

namespace {

using reliability::BasePathIn;

// The body of writer p: waits for the start signal, saves its messages and
// notes "<i> <status>" per message in its results file.
int Writer(testkit::ChildProcess& me, char letter, const std::string& dir, int p, int count) {
  // Work in the test's directory, so that any file a writer left in the
  // current directory would show.
  std::error_code ec;
  std::filesystem::current_path(dir, ec);
  if (ec) return 10;
  const std::string area = std::string(1, letter) + BasePathIn(letter, dir + "/base");
  const bool started = reliability::RunSaver(
      area, p, count, p % 2 == 0, dir + "/results-" + std::to_string(p) + ".txt",
      [&] { return me.SendToParent('r') && me.ReadFromParent() == 'g'; });
  return started ? 0 : 11;
}

// What each writer's saves of one round answered.
using Answers = std::map<int, reliability::SaverAnswers>;

// One round: a fresh base in dir/base, writers started at the same moment,
// each saving count messages; their answers are read back into answered.
void SaveAtOnce(char letter, const testkit::TempDir& dir, int writers, int count,
                Answers& answered) {
  std::filesystem::create_directories(dir / "base");
  {
    // No limit on the number of messages, so that nothing is purged.
    BaseHandle base;
    ASSERT_TRUE(MakeBase(base, std::string(1, letter) + BasePathIn(letter, dir / "base")));
    ASSERT_EQ(base->CreateBase(0, 0), 0);
  }

  std::vector<std::unique_ptr<testkit::ChildProcess>> children;
  for (int p = 0; p < writers; ++p) {
    children.push_back(std::make_unique<testkit::ChildProcess>(
        [&, p](testkit::ChildProcess& me) { return Writer(me, letter, dir.path(), p, count); }));
    ASSERT_TRUE(children.back()->started());
  }
  for (auto& child : children) ASSERT_EQ(child->ReadFromChild(60000), 'r');
  for (auto& child : children) ASSERT_TRUE(child->SendToChild('g'));
  for (size_t p = 0; p < children.size(); ++p) {
    ASSERT_EQ(children[p]->Wait(), 0) << "writer " << p;
  }

  for (int p = 0; p < writers; ++p) {
    answered[p] = reliability::ReadSaverAnswers(dir / ("results-" + std::to_string(p) + ".txt"));
    ASSERT_EQ(answered[p].answered.size(), static_cast<size_t>(count))
        << "writer " << p << " reported " << answered[p].answered.size() << " saves";
  }
}

// Every message whose save answered 0 is in the base exactly once with its
// exact text, every other one is absent, the base is sound on disk, and
// nothing but the base and the results is left in dir. Prints the answers.
void JudgeRound(char letter, const testkit::TempDir& dir, const Answers& answered,
                reliability::SaveJudgement& judged) {
  const std::string base_path = BasePathIn(letter, dir / "base");
  judged = reliability::JudgeSaves(reliability::ReadWholeBase(letter, base_path), answered);
  EXPECT_TRUE(judged.findings.empty()) << reliability::JoinLines(judged.findings);
  std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, base_path);
  EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
  // Nothing but the base and the results: no file is left behind.
  for (const std::string& name : testkit::ListHostDir(dir.path())) {
    EXPECT_TRUE(name == "base" || name.rfind("results-", 0) == 0) << "left behind: " << name;
  }
  int saves = 0;
  for (const auto& [p, w] : answered) saves += static_cast<int>(w.answered.size());
  std::cout << "[ saves    ] " << reliability::FormatName(letter) << ": " << saves << " saves, "
            << saves - judged.saved << " answered non-zero ("
            << reliability::DescribeRefusals(judged.refused) << ")\n";
}

class SaveConcurrency : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override { msgbase::RegisterAllFormats(); }
};

TEST_P(SaveConcurrency, WritersAtOnceLoseNothing) {
  const char letter = GetParam();
  const int writers = reliability::Scaled(8, 16);
  const int count = reliability::Scaled(200, 300);
  const int rounds = reliability::Scaled(1, 3);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testkit::TempDir dir;
    Answers answered;
    SaveAtOnce(letter, dir, writers, count, answered);
    if (HasFatalFailure()) return;
    reliability::SaveJudgement judged;
    JudgeRound(letter, dir, answered, judged);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveConcurrency, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

// *.MSG writers take no lock: a save whose number another writer took first
// goes on to the next number, so that every save lands, once.
class MsgSaveConcurrency : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { msgbase::RegisterAllFormats(); }
};

TEST_P(MsgSaveConcurrency, EverySaveOfEveryWriterLands) {
  const int writers = GetParam();
  const int count = reliability::Scaled(100, 300);
  testkit::TempDir dir;
  Answers answered;
  SaveAtOnce('F', dir, writers, count, answered);
  if (HasFatalFailure()) return;
  reliability::SaveJudgement judged;
  JudgeRound('F', dir, answered, judged);
  EXPECT_EQ(judged.saved, writers * count)
      << "refused: " << reliability::DescribeRefusals(judged.refused);
}

INSTANTIATE_TEST_SUITE_P(Writers, MsgSaveConcurrency, ::testing::Values(8, 16),
                         [](const auto& row) { return std::to_string(row.param) + "Writers"; });

}  // namespace

namespace {

// Two nodes post into a base that is not there yet: both find it missing,
// one creates it and saves, and only then does the other create it too. The
// late creation must not take away what the first node saved.
class CreationRace : public SaveConcurrency {};

TEST_P(CreationRace, LateCreationKeepsWhatWasSaved) {
  const char letter = GetParam();
  testkit::TempDir dir;
  const std::string area = std::string(1, letter) + BasePathIn(letter, dir / "base");
  BaseHandle first, late;
  ASSERT_TRUE(MakeBase(first, area));
  ASSERT_TRUE(MakeBase(late, area));
  ASSERT_FALSE(first->BaseExists());
  ASSERT_FALSE(late->BaseExists());
  ASSERT_EQ(first->CreateBase(msgbase::kNewBaseMaxMsgs, msgbase::kNewBaseKeepDays), 0);
  ASSERT_EQ(first->OpenBase(), 0);
  const reliability::SaverMessage one = reliability::MessageOfSaver(1, 1),
                                  two = reliability::MessageOfSaver(2, 2);
  ASSERT_EQ(reliability::SaveSaverMessage(*first, one), 0);
  ASSERT_EQ(first->CloseBase(), 0);

  // The late node goes on as the opener does: create, open, save. Its
  // creation may fail; then nothing may be saved through it.
  uint16_t created = late->CreateBase(msgbase::kNewBaseMaxMsgs, msgbase::kNewBaseKeepDays);
  uint16_t saved = 0xFFFF;
  if (created == 0 && late->OpenBase() == 0) {
    saved = reliability::SaveSaverMessage(*late, two);
    late->CloseBase();
  }
  msgbase::ReleaseBase(late);
  msgbase::ReleaseBase(first);

  reliability::BaseReading reading =
      reliability::ReadWholeBase(letter, BasePathIn(letter, dir / "base"));
  ASSERT_TRUE(reading.ok()) << reliability::JoinLines(reading.errors);
  std::vector<std::string> texts;
  for (const auto& m : reading.messages) texts.push_back(m.subject);
  std::vector<std::string> expected = {one.subject};
  if (saved == 0) expected.push_back(two.subject);
  EXPECT_EQ(texts, expected) << "late CreateBase answered " << created << ", the save " << saved;
  std::vector<std::string> disk =
      reliability::CheckBaseOnDisk(letter, BasePathIn(letter, dir / "base"));
  EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
}

INSTANTIATE_TEST_SUITE_P(Formats, CreationRace, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

}  // namespace

namespace {

// Another node changes the base between two saves of a node that keeps it
// open: it deletes a message and adds one (the index keeps its length) and
// marks a third received (a Squish index entry changes in place). The next
// save must work on the base as the other node left it: nothing of it may be
// taken from before. On Squish that save purges the oldest message too,
// which rewrites every index entry after it.
class ChangesBetweenSaves : public SaveConcurrency {};

// Deletes the message with subject to_delete, adds added, marks the
// message with subject to_mark received; 0, or which step failed.
int OtherNode(const std::string& area, const std::string& to_delete,
              const reliability::SaverMessage& added, const std::string& to_mark) {
  BaseHandle base;
  if (!OpenArea(base, area)) return 20;
  int result = 21;
  for (const std::string* subject : {&to_delete, &to_mark}) {
    bool found = false;
    base->SeekFrom(1);
    for (int steps = 0; base->PositionValid() && steps < 1000; ++steps) {
      base->ReadHeader();
      if (base->GetSubjectText() == *subject) {
        found = true;
        break;
      }
      base->SeekNextMsg();
    }
    if (!found) break;
    if (subject == &to_delete) {
      base->DeleteMessage();
      if (reliability::SaveSaverMessage(*base, added) != 0) break;
    } else {
      base->SetReceivedFlag(true);
      base->RewriteHeader();
      result = 0;
    }
  }
  CloseArea(base);
  return result;
}

TEST_P(ChangesBetweenSaves, TheNextSaveWorksOnWhatTheOtherNodeLeft) {
  const char letter = GetParam();
  constexpr size_t kKept = 6;  // Squish keeps this many; JAM takes no limit
  const bool purges = letter == 'S';
  testkit::TempDir dir;
  std::filesystem::create_directories(dir / "base");
  const std::string base_path = BasePathIn(letter, dir / "base");
  const std::string area = std::string(1, letter) + base_path;
  {
    BaseHandle base;
    ASSERT_TRUE(MakeBase(base, area));
    ASSERT_EQ(base->CreateBase(kKept, 0), 0);
  }
  BaseHandle ours;
  ASSERT_TRUE(OpenArea(ours, area));
  std::vector<std::string> subjects;  // what the base must hold, oldest first
  std::set<std::string> received;
  auto save_ours = [&](int i) {
    const reliability::SaverMessage m = reliability::MessageOfSaver(0, i);
    ASSERT_EQ(reliability::SaveSaverMessage(*ours, m), 0) << m.subject;
    subjects.push_back(m.subject);
    if (purges && subjects.size() > kKept) subjects.erase(subjects.begin());
  };
  for (int i = 0; i < static_cast<int>(kKept); ++i) save_ours(i);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    save_ours(100 + 2 * round);
    const std::string to_delete = subjects[1];
    const std::string to_mark = subjects[2];
    const reliability::SaverMessage added = reliability::MessageOfSaver(1, round);
    testkit::ChildProcess other(
        [&](testkit::ChildProcess&) { return OtherNode(area, to_delete, added, to_mark); });
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.Wait(), 0);
    subjects.erase(subjects.begin() + 1);
    subjects.push_back(added.subject);
    received.insert(to_mark);
    save_ours(101 + 2 * round);
  }
  CloseArea(ours);

  reliability::BaseReading reading = reliability::ReadWholeBase(letter, base_path);
  ASSERT_TRUE(reading.ok()) << "open " << reading.open_status << "\n"
                            << reliability::JoinLines(reading.errors);
  std::vector<std::string> read;
  for (const reliability::StoredMessage& m : reading.messages) {
    read.push_back(m.subject);
    int p = 0, i = 0;
    ASSERT_EQ(std::sscanf(m.subject.c_str(), "Msg %d-%d", &p, &i), 2);
    EXPECT_EQ(m.text, reliability::ComposedText(reliability::kSaverKludge,
                                                reliability::MessageOfSaver(p, i).lines))
        << m.subject;
  }
  EXPECT_EQ(read, subjects);
  BaseHandle reader;
  ASSERT_TRUE(OpenArea(reader, area));
  reader->SeekFrom(1);
  for (int steps = 0; reader->PositionValid() && steps < 100; ++steps) {
    reader->ReadHeader();
    EXPECT_EQ(reader->GetReceivedFlag(), received.count(reader->GetSubjectText()) == 1)
        << reader->GetSubjectText();
    reader->SeekNextMsg();
  }
  CloseArea(reader);
  std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, base_path);
  EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
}

INSTANTIATE_TEST_SUITE_P(Formats, ChangesBetweenSaves, ::testing::Values('J', 'S'),
                         reliability::FormatParamName());

}  // namespace

}  // namespace rvquil_test
