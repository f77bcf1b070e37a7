/*
 * Builds one stamped line, shows it on the screen before it goes to the log, and turns a nonzero
 * log status into a stop.
 */
#include "app/status_line.h"

#include "app/clock_text.h"
#include "platform/dos_file.h"

namespace app {

RunStop StatusLine(RunContext& run, char marker, const std::string& text) {
  std::string line = std::string(1, marker) + " " + ReadClockText().time + " " + text;
  run.ui.screen.WriteLine(line);
  run.ui.screen.Present();
  if (uint16_t code = run.log.WriteLine(line); code != 0) {
    return RunStop::IoFailure("writing", dos::HostPath(run.log.name()), code);
  }
  return RunStop::GoOn();
}

}  // namespace app
