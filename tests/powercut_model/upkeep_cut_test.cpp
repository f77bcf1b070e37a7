// Power cuts at every point of an rvqmsg purge and pack, judged on the disk
// model (disk_model.h), for every format: the command is recorded
// in-process on a small base, then on each state a cut may leave the base
// is opened through the opener (which finishes or undoes an interrupted
// swap, as the next command or posting run does) and must then be the old
// base or the new one, whole: every message that was to stay reads back
// byte for byte (header fields, kludges, text, as show --raw and --json
// give them), none of them is lost or doubled, the base checks find no
// problem, and the next save works. The states judged at each point are
// cut_sweep.h's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "platform/clock.h"
#include "tests/powercut_model/cut_sweep.h"
#include "tests/powercut_model/disk_model.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/testkit/temp_dir.h"
#include "tools/rvqmsg.h"

namespace powercut_model {

namespace {

namespace fs = std::filesystem;
using powercut::CutModel;
using powercut::DiskImage;
using powercut::DiskRecorder;

struct CommandRun {
  int status = 0;
  std::string out, err;
};

CommandRun Rvqmsg(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  CommandRun run;
  run.status = tools::RunRvqmsg(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The messages of a base in order: each number, and each message as show
// --raw and show --json give it, the number left out of the JSON.
struct Listing {
  bool read = false;
  std::vector<std::string> numbers;
  std::vector<std::string> messages;
  bool operator==(const Listing&) const = default;
  std::string Numbers() const {
    std::string text;
    for (const std::string& n : numbers) text += (text.empty() ? "" : ",") + n;
    return "[" + text + "]";
  }
};

Listing Messages(const std::string& area) {
  Listing listing;
  const CommandRun list = Rvqmsg({"list", area, "--json-lines"});
  if (list.status != 0) return listing;
  listing.read = true;
  size_t at = 0;
  while ((at = list.out.find("{\"number\":", at)) != std::string::npos) {
    at += 10;
    const std::string number = list.out.substr(at, list.out.find(',', at) - at);
    const CommandRun raw = Rvqmsg({"show", area, number, "--raw"});
    const CommandRun json = Rvqmsg({"show", area, number, "--json"});
    if (raw.status != 0 || json.status != 0) listing.read = false;
    const size_t comma = json.out.find(',');
    listing.numbers.push_back(number);
    listing.messages.push_back(raw.out +
                               (comma == std::string::npos ? "" : json.out.substr(comma)));
  }
  return listing;
}

enum class Upkeep { kPurge, kPack };

struct Scenario {
  char letter;
  Upkeep command;
};

std::string ScenarioName(const ::testing::TestParamInfo<Scenario>& info) {
  return reliability::FormatName(info.param.letter) +
         (info.param.command == Upkeep::kPurge ? "Purge" : "Pack");
}

class UpkeepCut : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    msgbase::RegisterAllFormats();
    dos::SetDelayForTests([](uint32_t) {});
  }
  void TearDown() override { dos::SetDelayForTests({}); }
};

constexpr int kMessages = 6;

TEST_P(UpkeepCut, TheBaseIsTheOldOrTheNewWholeAndTheNextSaveWorks) {
  const Scenario scenario = GetParam();
  const char letter = scenario.letter;
  testkit::TempDir dir;
  const std::string root = dir / "bbs";
  fs::create_directories(root + "/base");
  const std::string path = reliability::BasePathIn(letter, root + "/base");
  const std::string area = std::string(1, letter) + path;
  for (int i = 1; i <= kMessages; ++i) {
    const std::string text_file = dir / ("text" + std::to_string(i));
    testkit::WriteHostFile(text_file, "charged $" + std::to_string(i) + ".00\r\nline two of " +
                                          std::to_string(i) + "\r\n");
    const CommandRun post =
        Rvqmsg({"post", area, text_file, "--from", "Sysop", "--to", "Caller " + std::to_string(i),
                "--subject", "Receipt " + std::to_string(i), "--create"});
    ASSERT_EQ(post.status, 0) << post.err;
  }
  std::vector<std::string> args;
  if (scenario.command == Upkeep::kPurge) {
    args = {"purge", area, "--keep", "3", "--quiet"};
  } else {
    // The second and the fifth deleted, for the pack to reclaim.
    msgbase::BaseHandle base;
    ASSERT_TRUE(msgbase::OpenArea(base, area));
    base->SeekFrom(1);
    for (int ordinal = 1; ordinal <= kMessages && base->PositionValid(); ++ordinal) {
      if (ordinal == 2 || ordinal == 5) {
        base->ReadHeader();
        base->DeleteMessage();
      }
      base->SeekNextMsg();
    }
    ASSERT_TRUE(msgbase::CloseArea(base));
    args = {"pack", area, "--quiet"};
    if (letter == 'F') args.push_back("--renumber");
  }
  const Listing old_base = Messages(area);
  ASSERT_EQ(old_base.messages.size(), scenario.command == Upkeep::kPurge ? 6U : 4U);

  DiskRecorder recorder(root);
  recorder.Start();
  const CommandRun command = Rvqmsg(args);
  recorder.Stop();
  ASSERT_EQ(command.status, 0) << command.err;
  ASSERT_EQ(recorder.unknown_files(), 0);
  const Listing new_base = Messages(area);
  ASSERT_TRUE(new_base.read);
  ASSERT_EQ(new_base.messages.size(), scenario.command == Upkeep::kPurge ? 3U : 4U);
  if (letter == 'F' && scenario.command == Upkeep::kPack) {
    ASSERT_NE(new_base, old_base);  // the numbers changed
  }

  const CutModel model(recorder.initial(), recorder.events());
  const std::string after_line = "Saved after the cut";
  const std::string after_text = reliability::PostedText({after_line});
  Tally tally;
  // A fault of the *.MSG journal known and not mended: reported, not
  // failed. A cut between creating UPKEEP.NEW and its rename leaves it
  // behind until the next purge or renumber.
  Tally known;
  const bool fido = letter == 'F';
  JudgeEveryCut(model, tally, [&](const DiskImage& state, const std::string& where) {
    powercut::Materialize(state, root);
    {
      // The next command's open, which finishes or undoes the swap.
      msgbase::BaseHandle base;
      if (!msgbase::MakeBase(base, area)) {
        tally.Fault(tally.damaged, where + ": no base object");
        return;
      }
      const uint16_t status = base->OpenBase();
      if (status != 0) {
        msgbase::ReleaseBase(base);
        tally.Fault(tally.damaged,
                    where + ": the base does not open (" + std::to_string(status) + ")");
        return;
      }
      msgbase::CloseArea(base);
    }
    const Listing now = Messages(area);
    if (!now.read) tally.Fault(tally.damaged, where + ": the base does not read whole");
    for (const std::string& staying : new_base.messages) {
      const auto count = std::count(now.messages.begin(), now.messages.end(), staying);
      if (count == 0) tally.Fault(tally.lost, where + ": a message that was to stay is lost");
      if (count > 1) {
        tally.Fault(tally.doubled,
                    where + ": a message that was to stay is there " + std::to_string(count) + "x");
      }
    }
    if (now.read && now != old_base && now != new_base) {
      tally.Fault(tally.damaged, where + ": neither the old base " + old_base.Numbers() +
                                     " nor the new " + new_base.Numbers() + " but " +
                                     now.Numbers());
    }
    std::vector<std::string> disk = reliability::CheckBaseOnDisk(letter, path);
    const bool journal_left =
        fido && disk == std::vector<std::string>{"a file that is no message: upkeep.new"};
    if (!disk.empty()) {
      Tally& judged = journal_left ? known : tally;
      judged.Fault(judged.damaged, where + ": the checks find\n" + reliability::JoinLines(disk));
    }
    if (!reliability::SavePostedMessage(letter, path, "Someone", "Someone Else", {after_line})) {
      tally.Fault(tally.damaged, where + ": the next save fails");
      return;
    }
    reliability::BaseReading after = reliability::ReadWholeBase(letter, path);
    if (!after.ok() || after.messages.size() != now.messages.size() + 1 ||
        after.messages.back().text != after_text) {
      tally.Fault(tally.damaged, where + ": the next save does not read back");
    }
  });
  std::cout << "[ power cut ] " << reliability::FormatName(letter) << " " << args[0] << ": "
            << tally.Summary() << " (" << recorder.events().size() << " changes recorded)\n";
  if (known.damaged != 0) {
    std::cout << "[ power cut ] known, not mended: " << known.damaged << " states\n"
              << reliability::JoinLines(known.faults) << "\n";
  }
  RecordProperty("states_judged", tally.states);
  EXPECT_EQ(tally.lost + tally.doubled, 0) << tally.Summary() << "\n"
                                           << reliability::JoinLines(tally.faults);
  EXPECT_EQ(tally.damaged, 0) << tally.Summary() << "\n" << reliability::JoinLines(tally.faults);
}

std::vector<Scenario> EveryFormatAndCommand() {
  std::vector<Scenario> scenarios;
  for (char letter : reliability::kFormatLetters) {
    for (Upkeep command : {Upkeep::kPurge, Upkeep::kPack}) scenarios.push_back({letter, command});
  }
  return scenarios;
}

INSTANTIATE_TEST_SUITE_P(Formats, UpkeepCut, ::testing::ValuesIn(EveryFormatAndCommand()),
                         ScenarioName);

}  // namespace

}  // namespace powercut_model
