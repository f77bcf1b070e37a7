// The ui on a real pseudo-terminal: the probe program runs in a private tmux
// server (never the user's), gets keys sent to it, and the glyphs, colours
// and texts are read off the pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/testkit/run_program.h"

namespace ui {
namespace {

std::string FindTmux() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / "tmux";
    std::error_code ec;
    if (!dir.empty() && std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
  }
  return {};
}

class TmuxServer {
 public:
  explicit TmuxServer(std::string tmux) : tmux_(std::move(tmux)) {
    std::random_device random;
    name_ = "rvq-screen-test-" + std::to_string(random()) + std::to_string(random());
  }
  ~TmuxServer() {
    // tmux leaves its socket file behind when the server is killed.
    const std::string socket = Run({"display-message", "-p", "#{socket_path}"}).out;
    Run({"kill-server"});
    if (socket.find(name_) != std::string::npos) {
      std::error_code ec;
      std::filesystem::remove(socket.substr(0, socket.find('\n')), ec);
    }
  }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  testkit::ProgramResult Run(std::vector<std::string> args) {
    std::vector<std::string> all = {"LANG=C.UTF-8", tmux_, "-L", name_, "-f", "/dev/null"};
    all.insert(all.end(), args.begin(), args.end());
    return testkit::RunProgram(testkit::ProgramRun{"/usr/bin/env", all, "", "", 30, ""});
  }
  // Runs command in the pane, replacing what ran there; the pane stays after
  // the command ends so that its last screen can be read.
  void RunInPane(const std::string& command) {
    Run({"respawn-pane", "-k", "-t", "probe",
         "LANG=C.UTF-8 " + command + "; echo PROBE-EXIT=$?; sleep 600"});
  }
  std::string Capture(bool colours = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "probe"};
    if (colours) args.push_back("-e");
    return Run(args).out;
  }
  // Waits until the pane shows text; answers the last capture.
  std::string WaitFor(const std::string& text) {
    std::string screen;
    for (int i = 0; i < 300; ++i) {
      screen = Capture();
      if (screen.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return screen;
  }

 private:
  std::string tmux_;
  std::string name_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(TerminalProbeTest, DrawsGlyphsAndColoursReadsKeysAndGivesTheTerminalBack) {
  const std::string tmux = FindTmux();
  if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
  const std::string probe = std::string(RVQ_BIN_DIR) + "/rvq_screen_probe";
  TmuxServer server(tmux);
  ASSERT_EQ(server
                .Run({"new-session", "-d", "-s", "probe", "-x", "80", "-y", "25", "sleep 600", ";",
                      "set-option", "-g", "status", "off", ";", "set-option", "-wg",
                      "remain-on-exit", "on"})
                .exit_status,
            0);
  EXPECT_EQ(
      server.Run({"display-message", "-p", "-t", "probe", "#{pane_width}x#{pane_height}"}).out,
      "80x25\n");

  // The interactive run: banner, framed window, field, question.
  server.RunInPane(probe);
  std::string screen = server.WaitFor("Path:");
  std::vector<std::string> lines = Lines(screen);
  ASSERT_GE(lines.size(), 10u) << screen;
  EXPECT_EQ(lines[0].rfind("┌────", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("┐░"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("│ Screen probe"), std::string::npos) << lines[1];
  std::string pattern_row;  // 79 shade blocks; the shadow keeps them
  for (int i = 0; i < 79; ++i) pattern_row += "░";
  EXPECT_EQ(lines[5], pattern_row);
  EXPECT_NE(lines[6].find("░░░░╒═╡ Probe ╞═══"), std::string::npos) << lines[6];
  EXPECT_NE(lines[6].find("╡ Keys ╞═╕░"), std::string::npos) << lines[6];
  EXPECT_NE(lines[7].find("│Colour codes"), std::string::npos) << lines[7];
  EXPECT_NE(lines[9].find("│ Path: C:\\MAIL░░░░░░░░░░░░░ "), std::string::npos) << lines[9];
  const std::vector<std::string> coloured = Lines(server.Capture(true));
  ASSERT_GE(coloured.size(), 10u);
  EXPECT_NE(coloured[6].find("44m Probe "), std::string::npos) << coloured[6];  // on blue
  EXPECT_NE(coloured[7].find("90m"), std::string::npos) << coloured[7];         // the shadow

  // End, typed 'x' (upper-cased), Ctrl-Left to the word start, 'q' inserted.
  server.Run({"send-keys", "-t", "probe", "End", "x", "C-Left", "q"});
  screen = server.WaitFor("C:\\QMAILX");
  EXPECT_NE(screen.find("│ Path: C:\\QMAILX░░░░"), std::string::npos) << screen;
  server.Run({"send-keys", "-t", "probe", "Enter"});
  screen = server.WaitFor("Keep it? Yes");
  EXPECT_NE(screen.find("│ Keep it? Yes │"), std::string::npos) << screen;
  EXPECT_NE(screen.find("│ Path: C:\\QMAILX\\"), std::string::npos) << screen;
  // A key the question ignores, then a lone Esc: No.
  server.Run({"send-keys", "-t", "probe", "z", "Escape"});
  screen = server.WaitFor("PROBE-EXIT=");
  EXPECT_NE(screen.find("RESULT C:\\QMAILX\\ esc=0 yes=0 terminal"), std::string::npos) << screen;
  EXPECT_NE(screen.find("PROBE-EXIT=0"), std::string::npos) << screen;
  // The alternate screen is gone: the frames are not on the user's screen.
  EXPECT_EQ(screen.find("╒"), std::string::npos) << screen;

  // Printed lines stay on the user's screen, in glyphs and colour.
  server.Run({"send-keys", "-t", "probe", "C-c"});
  server.Run({"clear-history", "-t", "probe"});
  server.RunInPane(probe + " --print");
  screen = server.WaitFor("PROBE-EXIT=");
  lines = Lines(screen);
  ASSERT_GE(lines.size(), 8u) << screen;
  EXPECT_EQ(lines[0].rfind("┌────", 0), 0u) << screen;
  EXPECT_NE(lines[1].find("│ Screen probe"), std::string::npos) << screen;
  EXPECT_NE(lines[4].find("└────"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Printed after the banner."), std::string::npos) << screen;
  EXPECT_NE(screen.find("PROBE-EXIT=0"), std::string::npos) << screen;
  EXPECT_NE(server.Capture(true).find("46m"), std::string::npos);  // cyan inside the box
}

}  // namespace
}  // namespace ui
