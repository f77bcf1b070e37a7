#include "app/config_file.h"

#include "platform/dos_file.h"
#include "support/file_access.h"
#include "support/text.h"

namespace app {

namespace {

// The new record's file beside RVQUIL.DAT: the same name, extension NEW. A
// cut can leave one behind; the next save writes over it.
std::string NewRecordName(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t separator = name.find_last_of("\\/:");
  const bool has_extension =
      dot != std::string::npos && (separator == std::string::npos || dot > separator);
  return (has_extension ? name.substr(0, dot) : name) + ".NEW";
}

// The stop for a save that left RVQUIL.DAT as it was; the new file goes.
RunStop Unsaved(const std::string& what, const std::string& fresh, const std::string& name,
                uint16_t code) {
  (void)dos::DeleteFile(fresh);  // should it stay, the next save writes over it
  return RunStop::IoFailure(what, dos::HostPath(fresh), code,
                            dos::HostPath(name) + " is left as it was");
}

}  // namespace

uint16_t OpenConfigFile(const std::string& name, ConfigAccess access, dos::Handle& handle) {
  return dos::OpenFile(name,
                       access == ConfigAccess::kRead ? support::kOpenReadOnlyDenyNone
                                                     : support::kOpenReadWriteDenyNone,
                       handle);
}

RunStop ReadConfigAndClose(dos::Handle handle, const std::string& name, PostConfig& config) {
  PostConfigBytes bytes{};
  uint32_t position = 0;
  uint32_t got = 0;
  uint16_t code = dos::SeekFile(handle, 0, dos::Origin::kStart, position);
  if (code == 0) code = dos::ReadFile(handle, bytes.data(), kPostConfigSize, got);
  std::string detail;
  if (code == 0 && got != kPostConfigSize) {
    code = dos::kReadFault;
    detail = "shorter than " + std::to_string(kPostConfigSize) + " bytes";
  }
  uint16_t close = dos::CloseFile(handle);
  if (code != 0) return RunStop::IoFailure("reading", dos::HostPath(name), code, detail);
  if (close != 0) return RunStop::IoFailure("closing", dos::HostPath(name), close);
  config = DecodePostConfig(bytes);
  // Blanks behind a base file name (a record made by hand holding
  // "USERS   ") are no part of it: the base is USERS, never "users   .jhr".
  config.UserBaseFile = support::TrimRightChar(config.UserBaseFile, ' ');
  config.SysopBaseFile = support::TrimRightChar(config.SysopBaseFile, ' ');
  return RunStop::GoOn();
}

// The new record is written beside the old one and made durable before it
// replaces it in one rename: whatever moment the power goes, RVQUIL.DAT
// holds the old record or the new one, whole.
RunStop WriteConfigFile(const std::string& name, const PostConfig& config) {
  const std::string fresh = NewRecordName(name);
  dos::Handle handle = dos::kNoHandle;
  if (uint16_t code = dos::CreateFile(fresh, handle); code != 0) {
    return RunStop::IoFailure("creating", dos::HostPath(fresh), code,
                              dos::HostPath(name) + " is left as it was");
  }
  PostConfigBytes bytes = EncodePostConfig(config);
  uint16_t code = dos::WriteFile(handle, bytes.data(), kPostConfigSize);
  uint16_t close = dos::CloseFile(handle);
  if (code != 0) return Unsaved("writing", fresh, name, code);
  if (close != 0) return Unsaved("closing", fresh, name, close);
  if (uint16_t synced = dos::SyncChanges(); synced != 0) {
    return Unsaved("syncing", fresh, name, synced);
  }
  if (uint16_t replaced = dos::ReplaceFile(fresh, name); replaced != 0) {
    return Unsaved("replacing " + dos::HostPathForCreate(name) + " with", fresh, name, replaced);
  }
  // The rename itself, durable.
  if (uint16_t synced = dos::SyncChanges(); synced != 0) {
    return RunStop::IoFailure("syncing", dos::HostPath(name), synced);
  }
  return RunStop::GoOn();
}

}  // namespace app
