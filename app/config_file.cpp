#include "app/config_file.h"

#include "platform/dos_file.h"
#include "support/file_access.h"
#include "support/text.h"

uint16_t OpenConfigFile(const std::string& name, ConfigAccess access, dos::Handle& handle) {
  return dos::OpenFile(
      name, access == ConfigAccess::kRead ? kOpenReadOnlyDenyNone : kOpenReadWriteDenyNone, handle);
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
  config.UserBaseFile = TrimRightChar(config.UserBaseFile, ' ');
  config.SysopBaseFile = TrimRightChar(config.SysopBaseFile, ' ');
  return RunStop::GoOn();
}

RunStop WriteConfigFile(const std::string& name, const PostConfig& config) {
  dos::Handle handle = dos::kNoHandle;
  if (uint16_t code = dos::CreateFile(name, handle); code != 0) {
    return RunStop::IoFailure("creating", dos::HostPath(name), code);
  }
  PostConfigBytes bytes = EncodePostConfig(config);
  uint16_t code = dos::WriteFile(handle, bytes.data(), kPostConfigSize);
  uint16_t close = dos::CloseFile(handle);
  if (code != 0) return RunStop::IoFailure("writing", dos::HostPath(name), code);
  if (close != 0) return RunStop::IoFailure("closing", dos::HostPath(name), close);
  return RunStop::GoOn();
}
