#include "app/ravenquill.h"

#include "app/clock_text.h"
#include "app/command_line.h"
#include "app/config_file.h"
#include "app/report_posting.h"
#include "app/run_context.h"
#include "app/screens.h"
#include "app/setup_screen.h"
#include "app/status_line.h"
#include "app/status_texts.h"
#include "compose/version.h"
#include "platform/clock.h"
#include "platform/dos_file.h"

namespace app {

namespace {

constexpr uint32_t kClosingPauseMs = 2000;

// Loads PostConfig for a posting run, which only reads RVQUIL.DAT (a sysop
// may make it read-only); without it the setup screen runs first. The
// values setup leaves in memory are the ones the run uses: they are what
// was saved, or what the sysop edited and chose not to save.
RunStop LoadConfig(RunContext& run) {
  dos::Handle handle = dos::kNoHandle;
  if (OpenConfigFile(run.config_name, ConfigAccess::kRead, handle) == 0) {
    return ReadConfigAndClose(handle, run.config_name, run.config);
  }
  if (RunStop stop = StatusLine(run, kError, kNoConfigText); stop.now) return stop;
  // The setup window leaves the whole screen as text window; the status
  // lines go on inside the processing window, below the last one written.
  const int status_row = run.ui.screen.WhereY();
  if (RunStop stop = RunSetup(run); stop.now) return stop;
  SetStatusWindow(run.ui, status_row);
  if (OpenConfigFile(run.config_name, ConfigAccess::kRead, handle) != 0) {
    if (RunStop stop = StatusLine(run, kError, kConfigStillMissingText); stop.now) return stop;
    return RunStop::End();
  }
  // Only proving that the file is there now; a read-only handle cannot lose data.
  (void)dos::CloseFile(handle);
  return RunStop::GoOn();
}

RunStop PostingRun(RunContext& run) {
  // A message renamed into place is durable before its name is.
  dos::SetSyncBeforeNaming(true);
  ShowStatusScreen(run.ui, run.saved_screen);
  if (uint16_t code = run.log.Open(run.log_name); code != 0) {
    return RunStop::IoFailure("opening", dos::HostPath(run.log_name), code);
  }
  ClockText now = ReadClockText();
  if (uint16_t code = run.log.WriteHeader(compose::kVersionText, now.date, now.time); code != 0) {
    return RunStop::IoFailure("writing", dos::HostPath(run.log_name), code);
  }
  if (RunStop stop = LoadConfig(run); stop.now) return stop;
  if (RunStop stop = PostReports(run); stop.now) return stop;
  if (RunStop stop = StatusLine(run, kProgress, kFinishedText); stop.now) return stop;
  // The lines that tell what was posted, on the disk with the messages (the
  // barrier after each save made the log's name durable with them). The
  // erase of the last claim needs no sync: a claim a cut brings back is
  // found already posted.
  if (uint16_t code = run.log.Sync(); code != 0) {
    return RunStop::IoFailure("syncing", dos::HostPath(run.log_name), code);
  }
  if (uint16_t code = run.log.Close(); code != 0) {
    return RunStop::IoFailure("closing", dos::HostPath(run.log_name), code);
  }
  run.ui.screen.Present();
  // The pause lets a sysop at the terminal read the last lines; a headless
  // run (a BBS's door call) would only hold its node for nothing.
  if (run.ui.screen.Viewer().drawn) dos::DelayMs(kClosingPauseMs);
  RestoreSavedScreen(run.ui, run.saved_screen);
  return RunStop::End();
}

RunStop SetupMode(RunContext& run) {
  ShowSetupBackground(run.ui, run.saved_screen);
  if (RunStop stop = RunSetup(run); stop.now) return stop;
  RestoreSavedScreen(run.ui, run.saved_screen);
  return RunStop::End();
}

std::string WithSeparator(const std::string& dir) {
  if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir;
  return dir + "/";
}

}  // namespace

int RunRavenquill(const std::vector<std::string>& args, const std::string& program_dir,
                  dos::Screen& screen, dos::Keyboard& keyboard, std::string* failure) {
  RunContext run(screen, keyboard);
  ui::ScreenInit(run.ui);
  run.config_name = WithSeparator(program_dir) + "RVQUIL.DAT";
  run.log_name = WithSeparator(program_dir) + "RVQUIL.LOG";
  run.lock_name = WithSeparator(program_dir) + "RVQUIL.LCK";

  CommandLine line = ParseCommandLine(args);
  run.NodeNumber = line.NodeNumber;
  RunStop stop = RunStop::End();
  switch (line.mode) {
    case RunMode::kHelp:
      ShowHelp(run.ui);
      break;
    case RunMode::kNoNode:
      ShowMissingNode(run.ui);
      break;
    case RunMode::kVersion:
      ShowVersion(run.ui);
      break;
    case RunMode::kSetup:
      stop = SetupMode(run);
      break;
    case RunMode::kPost:
      stop = PostingRun(run);
      break;
  }
  // A BBS throws standard error away: a posting run that stops for a
  // failure says so in its log as well, unless the log is what failed.
  if (!stop.message.empty() && run.log.is_open() && !run.log.write_failed()) {
    (void)StatusLine(run, kError, stop.LogText());  // should this fail, the stop stands as it is
  }
  // A stop for a failure leaves the screen as it stands, with the last
  // status line on it; the console gives the terminal back in main().
  if (!stop.message.empty() && failure != nullptr) *failure = stop.message;
  return stop.exit_status;
}

}  // namespace app
