// Directory searches (find-first/find-next).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/dos_os.h"
#include "platform/dos_wildcard.h"

namespace dos {

namespace {

// The DOS date (high word) and time (low word) of a modification time,
// held to the range DOS can show (1980 to 2107).
uint32_t PackedLocalTime(time_t seconds) {
  constexpr uint32_t kEarliest = ((1u << 5) | 1u) << 16;  // 1 Jan 1980 00:00:00
  constexpr uint32_t kLatest = 0xFF9FBF7Du;               // 31 Dec 2107 23:59:58
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return kEarliest;
  int year = local.tm_year + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2107) return kLatest;
  uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) |
                  (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                  static_cast<uint32_t>(local.tm_mday);
  int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) |
                  (static_cast<uint32_t>(local.tm_min) << 5) | static_cast<uint32_t>(second / 2);
  return (date << 16) | time;
}

FindEntry EntryFor(const std::string& name, const struct stat& st) {
  FindEntry entry;
  entry.name = name;
  if (S_ISDIR(st.st_mode)) entry.attr |= kAttrDirectory;
  if (!name.empty() && name[0] == '.') entry.attr |= kAttrHidden;
  if ((st.st_mode & S_IWUSR) == 0) entry.attr |= kAttrReadOnly;
  entry.size = st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  entry.packed_time = PackedLocalTime(st.st_mtime);
  return entry;
}

// Directories and hidden entries are found only when the mask asks for
// them; read-only and plain files always.
bool MaskAdmits(uint8_t mask, uint8_t attr) {
  constexpr uint8_t kSelective = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;
  return (attr & kSelective & ~mask) == 0;
}

// A name that holds no wildcard: looked up under its spellings, as every
// other name is, so that asking whether one file exists never reads a large
// directory; only a search that admits directories and misses every
// spelling looks for a directory under any spelling. 3 when a directory on
// the way is missing.
uint16_t FindOne(const ParsedName& pattern, uint8_t mask, std::vector<FindEntry>& entries) {
  LastPart kind = (mask & kAttrDirectory) ? LastPart::kAny : LastPart::kFile;
  ResolvedName host = ResolveName(pattern, kind, false);
  if (!host.dirs_found) return kPathNotFound;
  if (!host.found) return 0;
  struct stat st = host.info;
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    if (os::Stat(host.path, target) == 0) st = target;  // a dangling link shows as itself
  }
  FindEntry entry = EntryFor(host.last, st);
  if (MaskAdmits(mask, entry.attr)) entries.push_back(std::move(entry));
  return 0;
}

}  // namespace

uint16_t FindFirst(const std::string& pattern, uint8_t mask, FindState& state, FindEntry& entry) {
  state = FindState{};
  entry = FindEntry{};
  if (mask == kAttrVolume) return kNoMoreFiles;  // a label search: there are no labels
  ParsedName name = ParseDosName(pattern);
  // A root or a name ending in a separator names no entry to find.
  if (name.parts.empty() || name.trailing_separator) return kNoMoreFiles;
  const std::string& last = name.parts.back();
  if (!HasWildcard(last)) {
    uint16_t code = FindOne(name, mask, state.entries);
    if (code != 0) return code;
  } else {
    bool dirs_found = true;
    std::string dir = ResolveDirectories(name, name.parts.size() - 1, dirs_found);
    if (!dirs_found) return kPathNotFound;
    std::vector<os::DirEntry> listed;
    int fd = os::ListDir(dir, listed);
    if (fd < 0) {
      int error = errno;
      return error == ENOENT ? kPathNotFound : DosCodeFromErrno(error, ErrorContext::kPath, false);
    }
    for (const os::DirEntry& e : listed) {
      if (!MatchesWildcard(last, e.name)) continue;
      struct stat st {};
      if (os::StatAt(fd, e.name.c_str(), st, 0) != 0 &&
          os::StatAt(fd, e.name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;  // gone since the listing
      }
      FindEntry found = EntryFor(e.name, st);
      if (MaskAdmits(mask, found.attr)) state.entries.push_back(std::move(found));
    }
    os::Close(fd);  // a failed close of a directory read changes no result
    std::sort(state.entries.begin(), state.entries.end(),
              [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
  }
  return FindNext(state, entry);
}

uint16_t FindNames(const std::string& pattern, uint8_t mask,
                   const std::function<void(std::string_view name)>& each) {
  ParsedName name = ParseDosName(pattern);
  if (mask == kAttrVolume || name.parts.empty() || name.trailing_separator ||
      !HasWildcard(name.parts.back())) {
    // One name at most: the search itself costs a lookup, no more.
    FindState state;
    FindEntry entry;
    uint16_t code = FindFirst(pattern, mask, state, entry);
    if (code != 0) return code;
    for (; code == 0; code = FindNext(state, entry)) each(entry.name);
    return 0;
  }
  const std::string& last = name.parts.back();
  bool dirs_found = true;
  std::string dir = ResolveDirectories(name, name.parts.size() - 1, dirs_found);
  if (!dirs_found) return kPathNotFound;
  bool found = false;
  int fd = os::ListDir(dir, [&](int dir_fd, const char* entry, unsigned char type) {
    if (!MatchesWildcard(last, entry)) return;
    uint8_t attr = entry[0] == '.' ? kAttrHidden : 0;
    bool is_directory = type == DT_DIR;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      // The listing does not tell what the entry is (or leads to): only
      // here is it asked, as FindFirst asks it.
      struct stat st {};
      if (os::StatAt(dir_fd, entry, st, 0) != 0 &&
          os::StatAt(dir_fd, entry, st, AT_SYMLINK_NOFOLLOW) != 0) {
        return;  // gone since the listing
      }
      is_directory = S_ISDIR(st.st_mode);
    }
    if (is_directory) attr |= kAttrDirectory;
    if (!MaskAdmits(mask, attr)) return;
    found = true;
    each(entry);
  });
  if (fd < 0) {
    int error = errno;
    return error == ENOENT ? kPathNotFound : DosCodeFromErrno(error, ErrorContext::kPath, false);
  }
  os::Close(fd);  // a failed close of a directory read changes no result
  return found ? 0 : kNoMoreFiles;
}

uint16_t FindNext(FindState& state, FindEntry& entry) {
  if (state.next >= state.entries.size()) return kNoMoreFiles;
  entry = state.entries[state.next++];
  return 0;
}

}  // namespace dos
