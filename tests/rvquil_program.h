// Helpers for the whole-program tests of rvquil: a fresh temporary
// directory holding a copy of the executable, with a door directory for the
// reports and two *.MSG base directories; runs the copy headless (keys on
// standard input) and reads back the log, the configuration and the
// messages posted.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/post_config.h"
#include "tests/posted_reports.h"
#include "tests/sample_config.h"
#include "tests/testkit/crlf_lines.h"
#include "tests/testkit/run_program.h"
#include "tests/testkit/temp_dir.h"

namespace rvquil_test {

// Keys as a terminal sends them.
inline const std::string kEnter = "\r";
inline const std::string kDown = "\033[B";
inline const std::string kUp = "\033[A";
inline const std::string kEnd = "\033[F";
inline const std::string kDel = "\033[3~";
// A lone Esc: the byte that follows it is no '[' or 'O'.
inline const std::string kEsc = "\033";

// Tracing a program's sleeps with strace: the command-line words that go
// before the program (LeakSanitizer cannot work under ptrace, so leak
// checks are off for that run), and the whole seconds of each sleep found
// in the trace. Empty words when strace is not installed.
inline std::vector<std::string> SleepTracePrefix(const std::string& trace_file) {
  if (!std::filesystem::exists("/usr/bin/strace")) return {};
  return {"/usr/bin/env",
          "ASAN_OPTIONS=detect_leaks=0",
          "/usr/bin/strace",
          "-f",
          "-qq",
          "-e",
          "trace=clock_nanosleep,nanosleep",
          "-o",
          trace_file};
}
inline std::vector<int> SleptSeconds(const std::string& trace) {
  static const std::regex sleep(R"(nanosleep\([^{\n]*\{tv_sec=(\d+),)");
  std::vector<int> seconds;
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), sleep);
       it != std::sregex_iterator(); ++it) {
    seconds.push_back(std::stoi((*it)[1].str()));
  }
  return seconds;
}

// One *.MSG message as stored: the header's names and subject, the text.
struct StoredMessage {
  std::string sender, recipient, subject;
  uint16_t attributes = 0;
  std::string text;
};

class ProgramDir : public ::testing::Test {
 protected:
  ProgramDir() {
    exe_ = testkit::CopyProgram("rvquil", dir_.path());
    for (const char* d : {"door", "mail/users", "mail/sysop"}) {
      std::filesystem::create_directories(dir_ / d);
    }
  }

  std::string Path(const std::string& name) const { return dir_ / name; }

  // Reports in door/, receipts into mail/users, summaries into mail/sysop.
  app::PostConfig MsgConfig() const {
    return SampleConfig(Path(""), app::kBaseTypeMsg, app::kBaseTypeMsg);
  }
  void WriteConfig(const app::PostConfig& c) const {
    testkit::WriteHostFile(Path("RVQUIL.DAT"), RecordBytes(c));
  }
  std::string ConfigBytes() const {
    return testkit::ReadHostFile(
        Path(testkit::HostFileExists(Path("rvquil.dat")) ? "rvquil.dat" : "RVQUIL.DAT"));
  }
  void WriteReport(const std::string& name, const std::string& bytes) const {
    testkit::WriteHostFile(Path("door/" + name), bytes);
  }
  std::vector<std::string> DoorFiles() const { return testkit::ListHostDir(Path("door")); }
  // The sample receipt and charge summary (posted_reports.h) for the node.
  void WriteSampleReports(int node) const {
    WriteReport("RECEIPT." + std::to_string(node), kReceipt);
    WriteReport("LASTCHG." + std::to_string(node), kLastCharge);
  }

  testkit::ProgramResult Run(const std::vector<std::string>& args, const std::string& keys = "",
                             const std::string& exe = "") {
    testkit::ProgramRun run;
    run.program = exe.empty() ? exe_ : exe;
    run.args = args;
    run.cwd = dir_.path();
    run.input = keys;
    run.timeout_seconds = 60;
    return testkit::RunProgram(run);
  }
  // Writes the sample reports for the node and runs the posting for it:
  // success when the run ends with 0 and no report is left in door/.
  ::testing::AssertionResult PostSampleReports(int node) {
    WriteSampleReports(node);
    const testkit::ProgramResult r = Run({"-N" + std::to_string(node)});
    if (r.exit_status != 0) {
      return ::testing::AssertionFailure() << "exit status " << r.exit_status << ": " << r.err;
    }
    if (!DoorFiles().empty()) {
      return ::testing::AssertionFailure() << DoorFiles().size() << " report(s) left in door/";
    }
    return ::testing::AssertionSuccess();
  }

  // The log's lines without CR LF.
  std::vector<std::string> LogLines() const {
    return testkit::CrLfLines(testkit::ReadHostFile(
        Path(testkit::HostFileExists(Path("rvquil.log")) ? "rvquil.log" : "RVQUIL.LOG")));
  }

  // The lines a run appends: empty, header, empty, then "<marker> <text>"
  // for each status line, with the time checked and taken out.
  std::vector<std::string> RunLines(const std::vector<std::string>& log, size_t from = 0) const {
    static const std::regex header(
        R"(--- Created by Ravenquill 1\.01 on \d\d/\d\d/\d\d \d\d:\d\d:\d\d)");
    static const std::regex status(R"(([:!]) \d\d:\d\d:\d\d (.*))");
    std::vector<std::string> out;
    if (log.size() < from + 3) {
      ADD_FAILURE() << "no run header in the log";
      return out;
    }
    EXPECT_EQ(log[from], "");
    EXPECT_TRUE(std::regex_match(log[from + 1], header)) << log[from + 1];
    EXPECT_EQ(log[from + 2], "");
    for (size_t i = from + 3; i < log.size(); ++i) {
      std::smatch m;
      if (log[i].empty()) break;  // the next run's header
      EXPECT_TRUE(std::regex_match(log[i], m, status)) << log[i];
      out.push_back(m.size() == 3 ? m[1].str() + " " + m[2].str() : log[i]);
    }
    return out;
  }

  // The messages in a *.MSG directory, by number.
  std::vector<StoredMessage> Messages(const std::string& dir) const {
    std::vector<StoredMessage> out;
    for (int n = 1;; ++n) {
      std::string name = dir + "/" + std::to_string(n) + ".msg";
      if (!testkit::HostFileExists(name)) break;
      std::string bytes = testkit::ReadHostFile(name);
      if (bytes.size() < 190) {
        ADD_FAILURE() << name << " is shorter than its header";
        break;
      }
      auto field = [&](size_t at, size_t size) {
        std::string f = bytes.substr(at, size);
        return f.substr(0, f.find('\0'));
      };
      StoredMessage m;
      m.sender = field(0, 36);
      m.recipient = field(36, 36);
      m.subject = field(72, 72);
      m.attributes = static_cast<uint16_t>(static_cast<uint8_t>(bytes[186]) |
                                           static_cast<uint8_t>(bytes[187]) << 8);
      m.text = bytes.substr(190);
      m.text = m.text.substr(0, m.text.find('\0'));
      out.push_back(m);
    }
    return out;
  }

  testkit::TempDir dir_;
  std::string exe_;
};

}  // namespace rvquil_test
