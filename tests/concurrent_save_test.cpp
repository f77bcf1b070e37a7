// Many writers saving into one base at the same moment, through the library:
// every message whose save answered 0 is there exactly once with its exact
// text, every other one is absent, the numbers are unique and the base is
// consistent on disk. Half the writers keep the base open for all their
// saves (as a mail tool does); the others open and close it per message (as
// posting runs do).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/scale.h"
#include "tests/testkit/child_process.h"
#include "tests/testkit/temp_dir.h"

namespace {

using reliability::BasePathIn;
using reliability::ComposedText;

struct Composed {
  std::string sender, recipient, subject;
  std::vector<std::string> lines;
};

// Message i of writer p: a subject that names it, lines of varying length,
// and now and then a text longer than JAM keeps in memory while composing.
Composed MessageOf(int p, int i) {
  Composed m;
  m.sender = "Writer " + std::to_string(p);
  m.recipient = "Reader " + std::to_string(i % 7);
  m.subject = "Msg " + std::to_string(p) + "-" + std::to_string(i);
  int count = i % 40 == 39 ? 60 : 1 + (p * 31 + i) % 9;
  const std::string writer = std::to_string(p), message = std::to_string(i);
  for (int k = 0; k < count; ++k) {
    std::string line = "p" + writer + " m" + message + " l";
    line += std::to_string(k);
    line += std::string(static_cast<size_t>((p * 13 + i * 7 + k * 5) % 90),
                        static_cast<char>('a' + k % 26));
    m.lines.push_back(line);
  }
  return m;
}

const char kKludge[] = "\x01PID: Saver 1";

uint16_t Save(MessageBase& base, const Composed& m) {
  base.BeginNewMessage();
  base.SetUnscannedFlag(true);
  base.SetLocalFlag(true);
  base.SetSenderName(m.sender);
  base.SetRecipientName(m.recipient);
  base.SetSubjectText(m.subject);
  base.PutKludge(kKludge);
  for (const std::string& line : m.lines) base.PutLine(line);
  return base.SaveMessage();
}

// The body of writer p: waits for the start signal, saves its messages and
// writes "<i> <status>" per message into its results file.
int Writer(testkit::ChildProcess& me, char letter, const std::string& dir, int p, int count) {
  // Work in the test's directory, so that any file a writer left in the
  // current directory would show.
  std::error_code ec;
  std::filesystem::current_path(dir, ec);
  if (ec) return 10;
  const std::string area = std::string(1, letter) + BasePathIn(letter, dir + "/base");
  const bool keep_open = p % 2 == 0;
  BaseHandle base;
  if (keep_open && !OpenArea(base, area)) return 11;
  if (!me.SendToParent('r') || me.ReadFromParent() != 'g') return 12;
  std::ostringstream results;
  for (int i = 0; i < count; ++i) {
    if (!keep_open && !OpenArea(base, area)) {
      results << i << " 65535\n";  // not opened: nothing saved
      continue;
    }
    results << i << " " << Save(*base, MessageOf(p, i)) << "\n";
    if (!keep_open) CloseArea(base);
  }
  if (keep_open) CloseArea(base);
  testkit::WriteHostFile(dir + "/results-" + std::to_string(p) + ".txt", results.str());
  return 0;
}

// What each save of one round answered: subject -> status.
using Answers = std::map<std::string, uint16_t>;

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
    std::istringstream in(testkit::ReadHostFile(dir / ("results-" + std::to_string(p) + ".txt")));
    int i = 0;
    unsigned status = 0;
    int lines = 0;
    while (in >> i >> status) {
      answered[MessageOf(p, i).subject] = static_cast<uint16_t>(status);
      ++lines;
    }
    ASSERT_EQ(lines, count) << "writer " << p << " reported " << lines << " saves";
  }
}

// Every message whose save answered 0 is in the base exactly once with its
// exact text, every other one is absent, the base is sound on disk, and
// nothing but the base and the results is left in dir. Prints the answers.
void JudgeRound(char letter, const testkit::TempDir& dir, const Answers& answered) {
  const std::string base_path = BasePathIn(letter, dir / "base");
  reliability::BaseReading reading = reliability::ReadWholeBase(letter, base_path);
  ASSERT_TRUE(reading.ok()) << "open " << reading.open_status << "\n"
                            << reliability::JoinLines(reading.errors);
  std::map<std::string, int> seen;
  for (const reliability::StoredMessage& m : reading.messages) {
    if (answered.find(m.subject) == answered.end()) {
      ADD_FAILURE() << "message " << m.number << " with subject '" << m.subject
                    << "' was never saved";
      continue;
    }
    ++seen[m.subject];
    int p = 0, i = 0;
    ASSERT_EQ(std::sscanf(m.subject.c_str(), "Msg %d-%d", &p, &i), 2);
    Composed expected = MessageOf(p, i);
    EXPECT_EQ(m.sender, expected.sender) << m.subject;
    EXPECT_EQ(m.recipient, expected.recipient) << m.subject;
    EXPECT_EQ(m.text, ComposedText(kKludge, expected.lines))
        << m.subject << " as message " << m.number;
  }
  int missing = 0, unreported = 0, failed = 0;
  std::map<uint16_t, int> by_status;
  for (const auto& [subject, status] : answered) {
    int n = seen.count(subject) ? seen[subject] : 0;
    if (status == 0 && n != 1) {
      if (++missing <= 10) ADD_FAILURE() << subject << " answered 0 and is there " << n << " times";
    }
    if (status != 0 && n != 0) {
      if (++unreported <= 10) {
        ADD_FAILURE() << subject << " answered " << status << " and is there " << n << " times";
      }
    }
    failed += status != 0;
    by_status[status] += status != 0;
  }
  EXPECT_EQ(static_cast<int>(reading.messages.size()), static_cast<int>(answered.size()) - failed);

  std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, base_path);
  EXPECT_TRUE(disk.empty()) << reliability::JoinLines(disk);
  // Nothing but the base and the results: no file is left behind.
  for (const std::string& name : testkit::ListHostDir(dir.path())) {
    EXPECT_TRUE(name == "base" || name.rfind("results-", 0) == 0) << "left behind: " << name;
  }
  std::cout << "[ saves    ] " << reliability::FormatName(letter) << ": " << answered.size()
            << " saves, " << failed << " answered non-zero";
  for (const auto& [status, n] : by_status) {
    if (n > 0) std::cout << " (" << n << " x " << status << ")";
  }
  std::cout << "\n";
}

class SaveConcurrency : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override { RegisterAllFormats(); }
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
    JudgeRound(letter, dir, answered);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveConcurrency, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

// *.MSG writers take no lock: a save whose number another writer took first
// goes on to the next number, so that every save lands, once.
class MsgSaveConcurrency : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { RegisterAllFormats(); }
};

TEST_P(MsgSaveConcurrency, EverySaveOfEveryWriterLands) {
  const int writers = GetParam();
  const int count = reliability::Scaled(100, 300);
  testkit::TempDir dir;
  Answers answered;
  SaveAtOnce('F', dir, writers, count, answered);
  if (HasFatalFailure()) return;
  EXPECT_EQ(std::count_if(answered.begin(), answered.end(),
                          [](const auto& answer) { return answer.second != 0; }),
            0);
  JudgeRound('F', dir, answered);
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
  ASSERT_EQ(first->CreateBase(kNewBaseMaxMsgs, kNewBaseKeepDays), 0);
  ASSERT_EQ(first->OpenBase(), 0);
  Composed one = MessageOf(1, 1), two = MessageOf(2, 2);
  ASSERT_EQ(Save(*first, one), 0);
  ASSERT_EQ(first->CloseBase(), 0);

  // The late node goes on as the opener does: create, open, save. Its
  // creation may fail; then nothing may be saved through it.
  uint16_t created = late->CreateBase(kNewBaseMaxMsgs, kNewBaseKeepDays);
  uint16_t saved = 0xFFFF;
  if (created == 0 && late->OpenBase() == 0) {
    saved = Save(*late, two);
    late->CloseBase();
  }
  ReleaseBase(late);
  ReleaseBase(first);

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
int OtherNode(const std::string& area, const std::string& to_delete, const Composed& added,
              const std::string& to_mark) {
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
      if (Save(*base, added) != 0) break;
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
    Composed m = MessageOf(0, i);
    ASSERT_EQ(Save(*ours, m), 0) << m.subject;
    subjects.push_back(m.subject);
    if (purges && subjects.size() > kKept) subjects.erase(subjects.begin());
  };
  for (int i = 0; i < static_cast<int>(kKept); ++i) save_ours(i);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    save_ours(100 + 2 * round);
    const std::string to_delete = subjects[1];
    const std::string to_mark = subjects[2];
    const Composed added = MessageOf(1, round);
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
    EXPECT_EQ(m.text, ComposedText(kKludge, MessageOf(p, i).lines)) << m.subject;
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
                         [](const auto& row) { return reliability::FormatName(row.param); });

}  // namespace
