/*
 * Drives the setup form through tmux and checks the record it saves. In each round Prepare types a
 * new name and stops at the save question, AnswerYes sends the key without waiting for the save,
 * Stop ends the server, and Judge compares the file with the old and new records. The old record
 * moves on only when Judge finds the new one, so the next round starts from what is on the disk.
 */
#include "tests/powercut/setup_site.h"

#include <cstdlib>
#include <filesystem>

#include "tests/reliability/program_runs.h"
#include "tests/sample_config.h"
#include "tests/testkit/temp_dir.h"

namespace powercut {

namespace {

// Makes one single-quoted shell word. An inner quote closes the word, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'. Prepare quotes a command that already holds a quoted path,
// so nesting has to work.
std::string Quoted(const std::string& text) {
  std::string q = "'";
  for (char ch : text) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// Falls back to the upper-case name when no file is found, so a missing record can still be
// written.
std::string ConfigName(const std::string& dir) {
  const std::string found = testkit::FindHostFile(dir, "RVQUIL.DAT");
  return found.empty() ? dir + "/RVQUIL.DAT" : found;
}

}  // namespace

SetupSite::SetupSite(const std::string& dir, const std::string& program, const std::string& scratch)
    : dir_(dir), scratch_(scratch), socket_(scratch + "/tmux.sock") {
  std::error_code ec;
  std::filesystem::create_directories(scratch_, ec);
  std::filesystem::create_directories(dir_ + "/door", ec);
  std::filesystem::create_symlink(program, dir_ + "/rvquil", ec);
  current_ = app::EncodePostConfig(
      rvquil_test::SampleConfig(dir_ + "/", app::kBaseTypeMsg, app::kBaseTypeMsg));
  testkit::WriteHostFile(ConfigName(dir_), rvquil_test::RecordBytes(current_));
}

SetupSite::~SetupSite() { Stop(); }

std::string SetupSite::Tmux(const std::string& args) const {
  // The private socket keeps this server apart from others, and the empty configuration keeps a
  // user's tmux settings out.
  return "tmux -S " + Quoted(socket_) + " -f /dev/null " + args;
}

std::string SetupSite::Pane() const {
  // The shell empties this file before tmux writes, so a failed capture reads as an empty screen,
  // not the previous one.
  const std::string out = scratch_ + "/pane.txt";
  (void)std::system((Tmux("capture-pane -p -t t") + " > " + Quoted(out) + " 2>/dev/null").c_str());
  return testkit::ReadHostFile(out);
}

bool SetupSite::WaitFor(const std::string& text) const {
  // 300 tries 20 ms apart: at least six seconds, plus the time the captures take.
  for (int i = 0; i < 300; ++i) {
    if (Pane().find(text) != std::string::npos) return true;
    reliability::SleepMicros(20000);
  }
  return false;
}

std::string SetupSite::Prepare(int cut) {
  // The cut number makes the name new in each round, so the old and new records differ and Judge
  // can tell them apart.
  const std::string name = "Sysop Of Cut " + std::to_string(cut);
  app::PostConfig config = app::DecodePostConfig(current_);
  config.SysopName = name;
  wanted_ = app::EncodePostConfig(config);
  const std::string run = "cd " + Quoted(dir_) + " && LANG=C.UTF-8 exec ./rvquil -S";
  if (std::system(
          (Tmux("new-session -d -x 80 -y 25 -s t " + Quoted(run)) + " >/dev/null 2>&1").c_str()) !=
      0) {
    return "setup: tmux did not start";
  }
  if (!WaitFor("Ravenquill Setup")) return "setup: the form did not show: " + Pane();
  // The sysop's name is the form's last line; Ctrl-End blanks the field.
  const std::string keys = Tmux("send-keys -t t Down Down Down Down Down Down Down Enter C-End") +
                           " && " + Tmux("send-keys -t t -l " + Quoted(name)) + " && " +
                           Tmux("send-keys -t t Enter Escape");
  if (std::system((keys + " >/dev/null 2>&1").c_str()) != 0) return "setup: keys not sent";
  if (!WaitFor("Save Changes?")) return "setup: no question to save: " + Pane();
  return "";
}

void SetupSite::AnswerYes() const {
  (void)std::system((Tmux("send-keys -t t y") + " >/dev/null 2>&1").c_str());
}

void SetupSite::Stop() const {
  (void)std::system((Tmux("kill-server") + " >/dev/null 2>&1").c_str());
}

std::string SetupSite::Judge(SetupTally& tally) {
  ++tally.cuts;
  const std::string bytes = testkit::ReadHostFile(ConfigName(dir_));
  if (bytes == rvquil_test::RecordBytes(current_)) {
    ++tally.old_kept;
    return "";
  }
  if (bytes == rvquil_test::RecordBytes(wanted_)) {
    ++tally.new_saved;
    // The saved record is now the old one for the next cut.
    current_ = wanted_;
    return "";
  }
  ++tally.damaged;
  // Checked before the rewrite, which would make the file exist again.
  const bool there = testkit::HostFileExists(ConfigName(dir_));
  testkit::WriteHostFile(ConfigName(dir_), rvquil_test::RecordBytes(current_));
  return there ? "setup save: RVQUIL.DAT is " + std::to_string(bytes.size()) +
                     " bytes, neither the old record nor the new one"
               : std::string("setup save: RVQUIL.DAT is gone");
}

}  // namespace powercut
