#include "app/current_base.h"

#include "app/area_id.h"
#include "app/status_line.h"
#include "app/status_texts.h"
#include "msgbase/base_formats.h"
#include "msgbase/squish/squish_message_base.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_plain_file.h"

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
  dos::ForgetFailure();
  opened = OpenArea(run.current_base, area_id);
  if (!opened) {
    const std::string reason = dos::LastFailureReason();
    if (!reason.empty()) why = ReasonText(BaseHostPath(area_id), reason);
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
  (void)CloseArea(run.current_base);
}

std::string BaseHostPath(const std::string& area_id) {
  return area_id.empty() ? std::string() : dos::HostPath(area_id.substr(1));
}

size_t LargestTextOf(const std::string& area_id) {
  const BaseFormat* format = area_id.empty() ? nullptr : FindBaseFormat(area_id[0]);
  // Squish keeps a text in its buffer with one NUL behind it. The one place
  // to ask the format table's row once it tells the largest text itself.
  if (format != nullptr && format->letter == 'S') return kSquishTextBufferSize - 1;
  return 0;
}
