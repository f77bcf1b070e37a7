#include "msgbase/squish/squish_path.h"

#include "msgbase/base_formats.h"
#include "platform/dos_file.h"
#include "platform/dos_text.h"
#include "support/text.h"

namespace msgbase {

namespace {

// Room for ".SQD" within the 255 characters of a file name.
constexpr size_t kMaxBasePathLength = 251;

}  // namespace

// Only a ".SQD", ".SQI" or ".SQL" ending (any case) is cut: every other dot
// is part of the name, as in a base named after its echo tag
// (ru.linux.chainik), and a '.' in a directory name (tmp.x1Y2, .bbs) is
// never looked at. The directories are not upper-cased, so two host
// directories that differ only in letter case can never be mistaken for
// each other.
bool SquishBasePath(const std::string& path, std::string& base) {
  base.clear();
  if (path.empty() || dos::IsSeparator(path.back())) return false;  // no file name at all
  std::string full;
  if (dos::ExpandPath(path, full) != 0 || full.empty()) return false;
  size_t sep = full.find_last_of(dos::kSeparators);
  size_t name_start = (sep == std::string::npos) ? 0 : sep + 1;
  if (name_start == 0 && full.size() >= 2 && full[1] == ':') name_start = 2;
  const size_t ext_length = std::string(kSquishDataExt).size();
  if (full.size() > name_start + ext_length) {  // ".SQD" alone is a name
    const std::string ending = support::UpperText(full.substr(full.size() - ext_length));
    for (const char* ext : {kSquishDataExt, kSquishIndexExt, kSquishLastReadExt}) {
      if (ending == ext) {
        full.resize(full.size() - ext_length);
        break;
      }
    }
  }
  if (full.size() <= name_start || full.size() > kMaxBasePathLength) return false;
  base = full.substr(0, name_start) + support::UpperText(full.substr(name_start));
  return true;
}

}  // namespace msgbase
