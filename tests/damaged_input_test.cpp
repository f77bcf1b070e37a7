// Damaged input from other software: bases of each format with truncated
// files, garbage lengths, offsets past the end, looping chains and the like
// (tests/fixtures/damaged/<format>/, packed as tests/reliability/packed_base.h
// describes; made by tests/fuzz/make_seeds, plus every input the fuzzers
// found a fault with), RVQUIL.DAT records that are short or hold garbage,
// and door reports with NUL bytes, overlong lines, no line ends or a Ctrl-Z
// in the middle. Every reader and every posting run finishes without a crash
// or a sanitizer report, with a status or a clear message, and a save into
// a damaged base that answers 0 can be read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/report_posting.h"
#include "compose/report_reader.h"
#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "platform/clock.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/base_walk.h"
#include "tests/reliability/formats_in_temp_dir.h"
#include "tests/reliability/installation.h"
#include "tests/reliability/packed_base.h"
#include "tests/reliability/program_runs.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

namespace {

namespace fs = std::filesystem;
using reliability::Installation;

const fs::path kFixtures = fs::path(RVQ_SOURCE_DIR) / "tests/fixtures/damaged";

std::vector<std::string> FixturesIn(const std::string& sub) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kFixtures / sub, ec)) {
    names.push_back(sub + "/" + entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> BaseFixtures() {
  std::vector<std::string> all;
  for (const char* sub : {"fido", "jam", "squish"}) {
    std::vector<std::string> some = FixturesIn(sub);
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

std::string TestName(const std::string& fixture) {
  std::string name;
  for (char c : fixture) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class DamagedBase : public reliability::FormatsInTempDir<std::string> {};

TEST_P(DamagedBase, ReadsAndSavesSafely) {
  const std::string& fixture = GetParam();
  const char letter = fixture.rfind("fido/", 0) == 0  ? 'F'
                      : fixture.rfind("jam/", 0) == 0 ? 'J'
                                                      : 'S';
  const std::string blob = testkit::ReadHostFile((kFixtures / fixture).string());
  ASSERT_FALSE(blob.empty() && fixture.find("empty") == std::string::npos)
      << "no fixture " << fixture;
  fs::create_directories(dir_ / "base");
  std::string base_path;
  ASSERT_TRUE(reliability::UnpackBase(letter, blob, dir_ / "base", base_path));
  msgbase::BaseHandle base;
  ASSERT_TRUE(msgbase::MakeBase(base, std::string(1, letter) + base_path));
  reliability::WalkResult walk = reliability::WalkBase(*base, blob.size());
  msgbase::ReleaseBase(base);
  EXPECT_EQ(walk.stuck, "") << "a reader does not end";
  EXPECT_TRUE(walk.saved_readable) << "a save answered 0 and its message cannot be read back";
  // What the walk did is on record, for a reader of the test output.
  RecordProperty("open_status", walk.open_status);
  RecordProperty("messages", walk.messages);
  RecordProperty("save_status", walk.save_status);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedBase, ::testing::ValuesIn(BaseFixtures()),
                         [](const auto& row) { return TestName(row.param); });

// The lines a posting run reads from a report file, as the program reads it.
std::vector<std::string> LinesOf(const std::string& path) {
  std::vector<std::string> lines;
  compose::ReportReader reader;
  if (reader.Open(path) != 0) return lines;
  std::string line;
  bool got = true;
  while (reader.ReadLine(line, got) == 0 && got) lines.push_back(line);
  return lines;
}

// Damaged reports posted by the real program into bases of a format, all
// runs at once, each in an installation of its own.
class DamagedReports : public ::testing::TestWithParam<char> {};

// Posted whole, or not at all: a receipt in which no caller line gives a
// name, and a text longer than a Squish message holds, wait under their
// backup names, byte for byte.
TEST_P(DamagedReports, ArePostedWholeOrBackedUpWhole) {
  msgbase::RegisterAllFormats();
  const char format = GetParam();
  testkit::TempDir dir;
  struct Run {
    std::string fixture;
    char letter;
    std::unique_ptr<Installation> install;
    std::string bytes;
  };
  std::vector<Run> runs;
  std::vector<reliability::Launch> launches;
  for (const std::string& fixture : FixturesIn("report")) {
    for (char letter : {format}) {
      const std::string sub = dir / (TestName(fixture) + "_" + letter);
      fs::create_directories(sub);
      Run r{fixture, letter, std::make_unique<Installation>(sub, letter, letter, true),
            testkit::ReadHostFile((kFixtures / fixture).string())};
      r.install->WriteReport("RECEIPT.1", r.bytes);
      r.install->WriteReport("LASTCHG.1", r.bytes);
      launches.push_back(r.install->PostLaunch(1));
      runs.push_back(std::move(r));
    }
  }
  ASSERT_FALSE(runs.empty()) << "no report fixtures in " << kFixtures;
  std::vector<int> statuses = reliability::RunTogether(launches);
  for (size_t i = 0; i < runs.size(); ++i) {
    const Run& r = runs[i];
    SCOPED_TRACE(r.fixture + " into " + reliability::FormatName(r.letter));
    std::string out = testkit::ReadHostFile(launches[i].output_file);
    EXPECT_EQ(statuses[i], 0) << out;
    EXPECT_EQ(reliability::SanitizerReport(out), "");
    const std::vector<std::string> lines = LinesOf((kFixtures / r.fixture).string());
    const std::string expected = reliability::PostedText(lines);
    const bool has_caller = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return !app::CallerNameIn(line).empty();
    });
    // The Squish text buffer keeps 33999 bytes and the closing NUL.
    const bool too_long = r.letter == 'S' && expected.size() > 33999;
    for (bool receipt : {true, false}) {
      const std::string path = receipt ? r.install->UserBasePath() : r.install->SysopBasePath();
      reliability::BaseReading base = reliability::ReadWholeBase(r.letter, path);
      ASSERT_TRUE(base.ok()) << reliability::JoinLines(base.errors);
      if (too_long || (receipt && !has_caller)) {
        EXPECT_TRUE(base.messages.empty()) << out;
        const std::string backup = receipt ? "RECEIPT.BAK" : "LASTCHG.BAK";
        EXPECT_EQ(testkit::ReadHostFile(testkit::FindHostFile(r.install->door(), backup)), r.bytes)
            << backup << " is not the report";
        continue;
      }
      ASSERT_EQ(base.messages.size(), 1u) << (receipt ? "receipt" : "summary") << " not posted\n"
                                          << out;
      const std::string& text = base.messages[0].text;
      // A NUL ends the text for readers of *.MSG and Squish; what comes
      // before it must be whole.
      if (expected.find('\0') != std::string::npos) {
        EXPECT_TRUE(text == expected || text == expected.substr(0, expected.find('\0')))
            << "stored as:\n"
            << text;
      } else {
        EXPECT_EQ(text, expected);
      }
      EXPECT_TRUE(
          testkit::FindHostFile(r.install->door(), receipt ? "RECEIPT.1" : "LASTCHG.1").empty())
          << "posted and still there";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedReports, ::testing::ValuesIn(reliability::kFormatLetters),
                         reliability::FormatParamName());

// RVQUIL.DAT records that are short or hold garbage: the program stops with
// a status and a message naming the file, or runs and keeps every report.
TEST(DamagedConfig, StopsClearlyOrKeepsTheReports) {
  msgbase::RegisterAllFormats();
  testkit::TempDir dir;
  std::vector<std::string> fixtures = FixturesIn("config");
  ASSERT_FALSE(fixtures.empty());
  std::vector<std::unique_ptr<Installation>> installs;
  std::vector<reliability::Launch> launches;
  const std::string receipt = reliability::ReceiptReport("John Caller", "damaged config");
  for (const std::string& fixture : fixtures) {
    const std::string sub = dir / TestName(fixture);
    fs::create_directories(sub);
    installs.push_back(std::make_unique<Installation>(sub, 'J', 'S', false));
    // The record's paths are relative (door/, mail/...): they name the
    // installation's own directories or nothing.
    testkit::WriteHostFile(sub + "/RVQUIL.DAT",
                           testkit::ReadHostFile((kFixtures / fixture).string()));
    installs.back()->WriteReport("RECEIPT.1", receipt);
    launches.push_back(installs.back()->PostLaunch(1));
  }
  std::vector<int> statuses = reliability::RunTogether(launches);
  for (size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(fixtures[i]);
    std::string out = testkit::ReadHostFile(launches[i].output_file);
    EXPECT_EQ(reliability::SanitizerReport(out), "");
    const size_t size = testkit::ReadHostFile((kFixtures / fixtures[i]).string()).size();
    if (size < 301) {
      EXPECT_NE(statuses[i], 0) << "a short RVQUIL.DAT must stop the run";
      std::string lower = out;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_NE(lower.find("rvquil.dat"), std::string::npos) << "no word naming the file: " << out;
    } else {
      EXPECT_EQ(statuses[i], 0) << out;
    }
    reliability::BaseReading none;
    reliability::ReportFate fate =
        reliability::FateOf(installs[i]->door(), "RECEIPT.1", receipt, none);
    EXPECT_TRUE(fate.under_own_name || fate.under_backup == 1) << "the receipt is gone";
  }
}

}  // namespace

}  // namespace rvquil_test
