#include "app/current_base.h"

#include "app/area_id.h"
#include "app/status_line.h"
#include "app/status_texts.h"
#include "platform/dos_names.h"

namespace {

RunStop OpenBase(RunContext& run, const std::string& base_path, const std::string& base_file,
                 const std::string& area_id, bool& opened) {
  opened = false;
  if (!BaseDirectoryExists(base_path)) {
    return StatusLine(run, kError, NoBaseDirectoryText(base_file));
  }
  (void)dos::TakeBaseTwins();  // only what this base's lookup meets counts
  opened = OpenArea(run.current_base, area_id);
  // A base under two spellings (a stale DOS copy beside the live one): the
  // run names both, so the sysop can remove the one no program uses.
  for (const dos::BaseTwin& twin : dos::TakeBaseTwins()) {
    if (RunStop stop = StatusLine(run, kError, BaseTwiceText(base_file, twin.used, twin.other));
        stop.now) {
      return stop;
    }
  }
  return RunStop::GoOn();
}

}  // namespace

RunStop OpenUserBase(RunContext& run, bool& opened) {
  return OpenBase(run, run.config.UserBasePath, run.config.UserBaseFile, UserAreaId(run.config),
                  opened);
}

RunStop OpenSysopBase(RunContext& run, bool& opened) {
  return OpenBase(run, run.config.SysopBasePath, run.config.SysopBaseFile, SysopAreaId(run.config),
                  opened);
}

void CloseCurrentBase(RunContext& run) {
  // The message is saved by now; a failing close has nothing left to lose
  // that the posting run could still act on.
  (void)CloseArea(run.current_base);
}
