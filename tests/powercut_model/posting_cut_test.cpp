// Power cuts at every point of a posting run, judged on the disk model
// (disk_model.h): a run is recorded in-process, then for each point of its
// record the states the disk may hold after a cut there are built, and on
// each the next posting run of the node runs. After it, each report must
// be exactly one message in its base or still a file (its own name, a
// backup, a claim); every message saved before the cut reads back; no
// message is part of one; the next save into the base works; the base
// checks find no problem. For every format, into bases the run creates and
// into bases that hold messages already. Setup's save of RVQUIL.DAT is
// judged the same way: the old record or the new one, whole.
//
// The states judged at each point are cut_sweep.h's.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/ravenquill.h"
#include "msgbase/all_formats.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/powercut_model/cut_sweep.h"
#include "tests/powercut_model/disk_model.h"
#include "tests/reliability/base_judge.h"
#include "tests/reliability/installation.h"
#include "tests/testkit/temp_dir.h"

namespace powercut_model {

namespace {

namespace fs = std::filesystem;
using powercut::CutModel;
using powercut::DiskImage;
using powercut::DiskRecorder;
using reliability::Installation;
using reliability::Settled;

struct Scenario {
  char letter;
  bool bases_exist;  // false: the run creates its bases
};

std::string ScenarioName(const ::testing::TestParamInfo<Scenario>& info) {
  return reliability::FormatName(info.param.letter) +
         (info.param.bases_exist ? "Appends" : "CreatesBases");
}

class PostingCut : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    msgbase::RegisterAllFormats();
    dos::SetDelayForTests([](uint32_t) {});
    previous_dir_ = fs::current_path();
  }
  void TearDown() override {
    dos::SetDelayForTests({});
    fs::current_path(previous_dir_);
  }

  int Post(const std::string& root) {
    dos::Screen screen;
    dos::ScriptedKeyboard keys;
    std::string failure;
    fs::current_path(root);
    const int status = app::RunRavenquill(Installation::PostArgs(1), root, screen, keys, &failure);
    fs::current_path(previous_dir_);
    return status;
  }

  fs::path previous_dir_;
};

const std::vector<std::string> kEarlierLines = {"Posted before the cut", "second line"};

TEST_P(PostingCut, EachReportIsOneMessageOrAFileAndTheBasesStaySound) {
  const Scenario scenario = GetParam();
  const char letter = scenario.letter;
  testkit::TempDir dir;
  const std::string root = dir / "bbs";
  fs::create_directories(root);
  Installation install(root, letter, letter, scenario.bases_exist, false);
  const int earlier = scenario.bases_exist ? 2 : 0;
  for (int i = 0; i < earlier; ++i) {
    ASSERT_TRUE(reliability::SavePostedMessage(letter, install.UserBasePath(), "Someone",
                                               "Someone Else", kEarlierLines));
    ASSERT_TRUE(reliability::SavePostedMessage(letter, install.SysopBasePath(), "Someone",
                                               "Someone Else", kEarlierLines));
  }
  const std::string receipt = reliability::ReceiptReport("Caller One", "power cut");
  const std::string charge = reliability::LastChargeReport("power cut");
  install.WriteReport("RECEIPT.1", receipt);
  install.WriteReport("LASTCHG.1", charge);

  DiskRecorder recorder(root);
  recorder.Start();
  ASSERT_EQ(Post(root), 0);
  recorder.Stop();
  ASSERT_EQ(recorder.unknown_files(), 0);
  const CutModel model(recorder.initial(), recorder.events());
  const std::string earlier_text = reliability::PostedText(kEarlierLines);
  const std::string after_lines = "Saved after the cut";
  const std::string after_text = reliability::PostedText({after_lines});

  Tally tally;
  JudgeEveryCut(model, tally, [&](const DiskImage& state, const std::string& where) {
    powercut::Materialize(state, root);
    const int status = Post(root);
    if (status != 0)
      tally.Fault(tally.damaged, where + ": the next run stopped with " + std::to_string(status));
    for (auto [name, bytes, path] : {std::tuple{"RECEIPT.1", receipt, install.UserBasePath()},
                                     std::tuple{"LASTCHG.1", charge, install.SysopBasePath()}}) {
      const std::string what = where + ", " + name;
      reliability::BaseReading base = reliability::ReadWholeBase(letter, path);
      if (!base.ok()) {
        tally.Fault(tally.damaged, what + ": the base cannot be read (" +
                                       std::to_string(base.open_status) + ")\n" +
                                       reliability::JoinLines(base.errors));
        continue;
      }
      const reliability::ReportFate fate = reliability::FateOf(install.door(), name, bytes, base);
      switch (reliability::SettledFate(fate)) {
        case Settled::kLost:
          tally.Fault(tally.lost, what + " is lost: no message, no file");
          break;
        case Settled::kDuplicated:
          tally.Fault(tally.doubled, what + ": " + std::to_string(fate.messages) + " messages, " +
                                         std::to_string(fate.files()) + " files");
          break;
        default:
          break;
      }
      int kept_earlier = 0, strange = 0;
      for (const reliability::StoredMessage& m : base.messages) {
        if (m.text == earlier_text) {
          ++kept_earlier;
        } else if (m.text != reliability::PostedText(reliability::ReportLines(bytes))) {
          ++strange;
        }
      }
      if (kept_earlier != earlier) {
        tally.Fault(tally.damaged, what + ": " + std::to_string(kept_earlier) + " of " +
                                       std::to_string(earlier) + " earlier messages read back");
      }
      if (strange != 0) {
        tally.Fault(tally.damaged, what + ": " + std::to_string(strange) +
                                       " messages that are no whole message saved");
      }
      std::vector<std::string> disk =
          reliability::CheckBaseOnDisk(letter, path, {/*allow_stray_files=*/true, false});
      if (!disk.empty()) {
        tally.Fault(tally.damaged, what + ": the checks find\n" + reliability::JoinLines(disk));
      }
      // The next save works and reads back.
      if (!reliability::SavePostedMessage(letter, path, "Someone", "Someone Else", {after_lines})) {
        tally.Fault(tally.damaged, what + ": the next save fails");
        continue;
      }
      reliability::BaseReading after = reliability::ReadWholeBase(letter, path);
      if (!after.ok() || after.messages.empty() || after.messages.back().text != after_text) {
        tally.Fault(tally.damaged, what + ": the next save does not read back");
      }
    }
  });
  std::cout << "[ power cut ] " << reliability::FormatName(letter)
            << (scenario.bases_exist ? " appending: " : " creating its bases: ") << tally.Summary()
            << " (" << recorder.events().size() << " changes recorded)\n";
  RecordProperty("states_judged", tally.states);
  EXPECT_EQ(tally.lost + tally.doubled, 0) << tally.Summary() << "\n"
                                           << reliability::JoinLines(tally.faults);
  EXPECT_EQ(tally.damaged, 0) << tally.Summary() << "\n" << reliability::JoinLines(tally.faults);
}

// An output that draws nothing but tells the program a user's terminal
// shows it, as setup requires.
class TerminalOutput : public dos::ScreenOutput {
 public:
  void Present(const dos::Screen&) override {}
  void PrintLines(const dos::Screen&, int, int) override {}
  dos::ScreenViewer Viewer() const override { return {true, true, 80, 25, "xterm"}; }
};

// Setup replaces RVQUIL.DAT whole or not at all: after a cut anywhere in
// its save the file holds the old record or the new one, and a posting run
// reads it.
TEST(SetupCut, RvquilDatHoldsTheOldRecordOrTheNewOne) {
  testkit::TempDir dir;
  const std::string root = dir / "bbs";
  fs::create_directories(root);
  Installation install(root, 'J', 'J', true, false);
  const std::string old_record = testkit::ReadHostFile(testkit::FindHostFile(root, "RVQUIL.DAT"));
  dos::SetDelayForTests([](uint32_t) {});
  auto setup = [&] {
    TerminalOutput output;
    dos::Screen screen;
    screen.SetOutput(&output);
    dos::ScriptedKeyboard keys;
    // The user base's type, JAM to Squish; leave; save.
    keys.Scan(dos::kScanDown).Scan(dos::kScanDown).Scan(dos::kScanDown);
    keys.Key(dos::kKeyEnter).Key(dos::kKeyEsc).Key('Y');
    std::string failure;
    return app::RunRavenquill({"-S"}, root, screen, keys, &failure);
  };
  DiskRecorder recorder(root);
  recorder.Start();
  ASSERT_EQ(setup(), 0);
  recorder.Stop();
  const std::string new_record = testkit::ReadHostFile(testkit::FindHostFile(root, "RVQUIL.DAT"));
  ASSERT_NE(new_record, old_record);
  const CutModel model(recorder.initial(), recorder.events());
  Tally tally;
  JudgeEveryCut(model, tally, [&](const DiskImage& state, const std::string& where) {
    std::string held;
    for (const char* spelling : {"RVQUIL.DAT", "rvquil.dat"}) {
      if (state.Has(spelling)) held = state.Read(spelling);
    }
    if (held != old_record && held != new_record) {
      tally.Fault(tally.damaged, where + ": RVQUIL.DAT holds " + std::to_string(held.size()) +
                                     " bytes, neither record");
    }
  });
  dos::SetDelayForTests({});
  std::cout << "[ power cut ] setup's save: " << tally.Summary() << "\n";
  RecordProperty("states_judged", tally.states);
  EXPECT_EQ(tally.damaged, 0) << tally.Summary() << "\n" << reliability::JoinLines(tally.faults);
}

INSTANTIATE_TEST_SUITE_P(Formats, PostingCut,
                         ::testing::Values(Scenario{'F', false}, Scenario{'F', true},
                                           Scenario{'J', false}, Scenario{'J', true},
                                           Scenario{'S', false}, Scenario{'S', true}),
                         ScenarioName);

}  // namespace

}  // namespace powercut_model
