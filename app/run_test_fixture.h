// Test fixture for in-process runs of the program: a temporary program
// directory, a fixed clock (03/05/96 14:07:09), instant delays (the pauses
// asked are kept), scripted keys, an in-memory screen shown (as far as the
// program can tell) on a user's 80 x 25 terminal, and recording message
// bases for the letters F, J and S sharing one log. Used by app/*_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/post_config.h"
#include "app/ravenquill.h"
#include "platform/clock.h"
#include "platform/file_faults.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/sample_config.h"
#include "tests/testkit/crlf_lines.h"
#include "tests/testkit/recording_base.h"
#include "tests/testkit/temp_dir.h"

namespace app {

// An output that draws nothing and tells the program who looks at it.
class ViewerOutput : public dos::ScreenOutput {
 public:
  void Present(const dos::Screen&) override {}
  void PrintLines(const dos::Screen&, int, int) override {}
  dos::ScreenViewer Viewer() const override { return viewer; }
  dos::ScreenViewer viewer{true, true, 80, 25, "xterm"};
};

class RunFixture : public ::testing::Test {
 protected:
  RunFixture() {
    screen_.SetOutput(&output_);
    dos::SetClockForTests([] { return dos::ClockReading{1996, 3, 5, 14, 7, 9, 0}; });
    dos::SetDelayForTests([this](uint32_t ms) { delays_.push_back(ms); });
    MakeDir("door");
    MakeDir("mail");
    MakeDir("mail/users");
    MakeDir("mail/sysop");
  }
  ~RunFixture() override {
    dos::SetClockForTests({});
    dos::SetDelayForTests({});
    dos::ClearFaults();
  }

  std::string Path(const std::string& name) const { return dir_ / name; }
  void MakeDir(const std::string& name) const { std::filesystem::create_directories(Path(name)); }

  // Reports in door/, a JAM user base and a Squish sysop base (both recorded).
  PostConfig StandardConfig() const { return rvquil_test::SampleConfig(Path("")); }
  std::string UserBasePath() const { return Path("mail/users") + "\\USERS"; }
  std::string SysopBasePath() const { return Path("mail/sysop") + "/SYSOP"; }

  void WriteConfig(const PostConfig& c) const {
    testkit::WriteHostFile(Path("rvquil.dat"), rvquil_test::RecordBytes(c));
  }
  // RVQUIL.DAT under the spelling it has (the program makes rvquil.dat).
  std::string ConfigBytes() const {
    return testkit::ReadHostFile(
        Path(testkit::HostFileExists(Path("RVQUIL.DAT")) ? "RVQUIL.DAT" : "rvquil.dat"));
  }
  PostConfig ReadConfig() const {
    std::string bytes = ConfigBytes();
    PostConfigBytes raw{};
    EXPECT_EQ(bytes.size(), kPostConfigSize);
    for (size_t i = 0; i < raw.size() && i < bytes.size(); ++i)
      raw[i] = static_cast<uint8_t>(bytes[i]);
    return DecodePostConfig(raw);
  }
  void WriteReport(const std::string& name, const std::string& bytes) const {
    testkit::WriteHostFile(Path("door/" + name), bytes);
  }
  std::vector<std::string> DoorFiles() const { return testkit::ListHostDir(Path("door")); }

  int Run(const std::vector<std::string>& args) {
    failure_.clear();
    return RunRavenquill(args, dir_.path(), screen_, keys_, &failure_);
  }
  int Post(const std::string& node = "1") { return Run({"-N" + node}); }

  // The log's lines without their CR LF; the last line must be complete.
  std::vector<std::string> LogLines() const {
    return testkit::CrLfLines(testkit::ReadHostFile(Path("rvquil.log")));
  }
  // The status lines of the last run (the log without its header).
  std::vector<std::string> StatusLines() const {
    std::vector<std::string> lines = LogLines();
    size_t header = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("--- Created by Ravenquill", 0) == 0) header = i;
    }
    if (lines.size() < header + 2) return {};
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(header + 2),
                                    lines.end());
  }

  testkit::RecordingLog& bases() { return *bases_; }

  testkit::TempDir dir_;
  ViewerOutput output_;  // change output_.viewer for another terminal, or none
  dos::Screen screen_;
  dos::ScriptedKeyboard keys_;
  std::string failure_;
  std::vector<uint32_t> delays_;
  std::shared_ptr<testkit::RecordingLog> bases_ = std::make_shared<testkit::RecordingLog>();
  testkit::RecordingBase::Installation fido_{'F', bases_};
  testkit::RecordingBase::Installation jam_{'J', bases_};
  testkit::RecordingBase::Installation squish_{'S', bases_};
};

}  // namespace app
