#include "app/area_id.h"

#include "platform/dos_file.h"
#include "platform/dos_text.h"
#include "platform/restrict_warning.h"

namespace {

std::string WithoutTrailingSeparators(std::string text) {
  while (!text.empty() && dos::IsSeparator(text.back())) text.pop_back();
  return text;
}

// A drive root after expansion: "/", "C:", "C:\".
bool IsRoot(const std::string& full) {
  std::string t = WithoutTrailingSeparators(full);
  return t.empty() || (t.size() == 2 && t[1] == ':');
}

}  // namespace

std::string BaseDirText(const std::string& base_path) {
  if (base_path.empty()) return "\\";
  if (dos::IsSeparator(base_path.back())) return base_path;
  return base_path + "\\";
}

std::string MakeAreaId(uint8_t type, const std::string& base_path, const std::string& base_file) {
  std::string id(1, BaseTypeLetter(type));
  id += BaseDirText(base_path);
  const BaseFormat* format = BaseTypeFormat(type);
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
  std::string text = WithoutTrailingSeparators(BaseDirText(base_path));
  bool names_root = text.empty();  // the path was nothing but separators
  if (text.size() > 160) text.resize(160);
  text = WithoutTrailingSeparators(text);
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
  if (dos::FindFirst(WithoutTrailingSeparators(full), kEveryAttribute, state, entry) != 0) {
    return false;
  }
  return (entry.attr & dos::kAttrDirectory) != 0;
}
