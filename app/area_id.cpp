#include "app/area_id.h"

#include "platform/dos_file.h"
#include "platform/restrict_warning.h"
#include "support/file_access.h"
#include "support/text.h"

using support::AdjustTrailingBackslash;

namespace app {

namespace {

// A drive root after expansion: "/", "C:", "C:\".
bool IsRoot(const std::string& full) {
  std::string t = AdjustTrailingBackslash(full, false);
  return t.empty() || (t.size() == 2 && t[1] == ':');
}

}  // namespace

std::string BaseDirText(const std::string& base_path) {
  if (base_path.empty()) return "\\";
  std::string dir = base_path;
  support::AddBackslash(dir);
  return dir;
}

std::string MakeAreaId(uint8_t type, const std::string& base_path, const std::string& base_file) {
  std::string id(1, BaseTypeLetter(type));
  id += BaseDirText(base_path);
  const msgbase::BaseFormat* format = BaseTypeFormat(type);
  if (format != nullptr && format->path_names_file) id += base_file;
  return id;
}

std::string UserAreaId(const PostConfig& config) {
  return MakeAreaId(config.UserBaseType, config.UserBasePath, config.UserBaseFile);
}

std::string SysopAreaId(const PostConfig& config) {
  return MakeAreaId(config.SysopBaseType, config.SysopBasePath, config.SysopBaseFile);
}

bool BaseDirectoryExists(const std::string& base_path) {
  if (base_path.empty()) return false;
  std::string text = AdjustTrailingBackslash(BaseDirText(base_path), false);
  bool names_root = text.empty();  // the path was nothing but separators
  if (text.size() > 160) text.resize(160);
  text = AdjustTrailingBackslash(text, false);
  std::string squeezed;
  for (char ch : text) {
    if (ch != ' ') squeezed.push_back(ch);
  }
  RVQ_RESTRICT_WARNING_OFF
  if (names_root) squeezed = "\\";
  RVQ_RESTRICT_WARNING_ON
  std::string full;
  if (dos::ExpandPath(squeezed, full) != 0) return false;
  if (IsRoot(full)) return true;  // every drive and the host root exist
  dos::FindState state;
  dos::FindEntry entry;
  constexpr uint8_t kEveryAttribute = 0x3F;
  if (dos::FindFirst(AdjustTrailingBackslash(full, false), kEveryAttribute, state, entry) != 0) {
    return false;
  }
  return (entry.attr & dos::kAttrDirectory) != 0;
}

}  // namespace app
