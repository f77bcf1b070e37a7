#include "app/current_base.h"

#include "app/area_id.h"
#include "app/status_line.h"
#include "app/status_texts.h"
#include "msgbase/all_formats.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/dos_plain_file.h"

namespace app {

namespace {

RunStop OpenBase(RunContext& run, const std::string& base_path, const std::string& base_file,
                 const std::string& area_id, bool& opened, std::string& why) {
  opened = false;
  why.clear();
  if (!BaseDirectoryExists(base_path)) {
    RunStop stop = StatusLine(run, kError, NoBaseDirectoryText(base_file));
    // An empty path is a base never configured, not the system's doing.
    const std::string dir = BaseDirText(base_path);
    const std::string reason = base_path.empty() ? "" : dos::DirectoryFailure(dir);
    if (stop.now || reason.empty()) return stop;
    return StatusLine(run, kError, ReasonText(dos::HostPath(dir), reason));
  }
  (void)dos::TakeBaseTwins();  // only what this base's lookup meets counts
  dos::ForgetFailure();
  opened = msgbase::OpenArea(run.current_base, area_id);
  if (!opened) {
    const std::string reason = dos::LastFailureReason();
    if (!reason.empty()) why = ReasonText(BaseHostPath(area_id), reason);
  }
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

RunStop OpenUserBase(RunContext& run, bool& opened, std::string& why) {
  return OpenBase(run, run.config.UserBasePath, run.config.UserBaseFile, UserAreaId(run.config),
                  opened, why);
}

RunStop OpenSysopBase(RunContext& run, bool& opened, std::string& why) {
  return OpenBase(run, run.config.SysopBasePath, run.config.SysopBaseFile, SysopAreaId(run.config),
                  opened, why);
}

void CloseCurrentBase(RunContext& run) {
  // The message is saved by now; a failing close has nothing left to lose
  // that the posting run could still act on.
  (void)msgbase::CloseArea(run.current_base);
}

std::string BaseHostPath(const std::string& area_id) {
  return area_id.empty() ? std::string() : dos::HostPath(area_id.substr(1));
}

size_t LargestTextOf(const std::string& area_id) {
  const msgbase::BaseFormat* format =
      area_id.empty() ? nullptr : msgbase::FindBaseFormat(area_id[0]);
  return format == nullptr || format->max_text_bytes == msgbase::kAnyTextLength
             ? 0
             : format->max_text_bytes;
}

}  // namespace app
