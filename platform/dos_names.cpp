#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_file.h"
#include "platform/dos_os.h"
#include "platform/dos_text.h"
#include "platform/restrict_warning.h"

namespace dos {

namespace {

std::string& DriveRootSetting() {
  static std::string root;  // empty: the host root
  return root;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDotName(const std::string& part) { return part == "." || part == ".."; }

struct DirLookup {
  bool found = false;    // a directory under some spelling
  std::string spelling;  // its spelling
  struct stat info {};
  bool other_found = false;  // some spelling names a non-directory
  std::string other_spelling;
  struct stat other_info {};
};

// The smallest name in parent that equals part without regard to case and
// is a directory.
bool ScanForDirectory(const std::string& parent, const std::string& part, DirLookup& result) {
  if (IsDotName(part)) return false;
  std::vector<os::DirEntry> entries;
  int fd = os::ListDir(parent, entries);
  if (fd < 0) return false;
  std::vector<os::DirEntry> matches;
  for (os::DirEntry& e : entries) {
    if (EqualFolded(e.name, part)) matches.push_back(std::move(e));
  }
  std::sort(matches.begin(), matches.end(),
            [](const os::DirEntry& a, const os::DirEntry& b) { return a.name < b.name; });
  for (const os::DirEntry& e : matches) {
    if (e.type != DT_DIR && e.type != DT_LNK && e.type != DT_UNKNOWN) continue;
    struct stat st {};
    if (os::StatAt(fd, e.name.c_str(), st, 0) == 0 && S_ISDIR(st.st_mode)) {
      result.found = true;
      result.spelling = e.name;
      result.info = st;
      break;
    }
  }
  os::Close(fd);  // a failed close of a directory read changes no lookup
  return result.found;
}

// Finds a directory named part in parent: exact, lower, upper, then the
// smallest case-folded match of a scan of parent.
DirLookup FindDirectory(const std::string& parent, const std::string& part) {
  DirLookup result;
  for (const std::string& s : Spellings(part)) {
    struct stat st {};
    if (os::Stat(JoinHost(parent, s), st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      result.found = true;
      result.spelling = s;
      result.info = st;
      return result;
    }
    if (!result.other_found) {
      result.other_found = true;
      result.other_spelling = s;
      result.other_info = st;
    }
  }
  ScanForDirectory(parent, part, result);
  return result;
}

// Looks the file up in parent under its exact, lower and upper spellings,
// one lstat each; fills out's last, info and is_directory when one exists.
bool FindFileSpelling(const std::string& parent, const std::string& part, ResolvedName& out) {
  for (const std::string& s : Spellings(part)) {
    struct stat st {};
    std::string path = JoinHost(parent, s);
    if (os::Lstat(path, st) != 0) continue;
    out.found = true;
    out.is_directory = S_ISDIR(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
      struct stat target {};  // a link counts as what it leads to
      out.is_directory = os::Stat(path, target) == 0 && S_ISDIR(target.st_mode);
    }
    out.last = s;
    out.info = st;
    return true;
  }
  return false;
}

}  // namespace

namespace {

std::vector<BaseTwin>& BaseTwins() {
  static std::vector<BaseTwin> twins;
  return twins;
}

void NoteTwin(const std::string& used, const std::string& other) {
  BaseTwin twin{used, other};
  std::vector<BaseTwin>& twins = BaseTwins();
  if (std::find(twins.begin(), twins.end(), twin) == twins.end()) twins.push_back(twin);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A base file is a file (or a link to one), not a directory of that name.
bool IsBaseFile(const std::string& path, struct stat& st) {
  return os::Stat(path, st) == 0 && !S_ISDIR(st.st_mode);
}

// The smallest and the next name in directory that equal name without
// regard to case and are base files; one read of the directory.
void ScanForFile(const std::string& directory, const std::string& name, std::string& first,
                 std::string& second) {
  std::vector<os::DirEntry> entries;
  const int fd = os::ListDir(directory, entries);
  if (fd < 0) return;
  std::vector<std::string> matches;
  for (const os::DirEntry& e : entries) {
    struct stat st {};
    if (EqualFolded(e.name, name) && os::StatAt(fd, e.name.c_str(), st, 0) == 0 &&
        !S_ISDIR(st.st_mode)) {
      matches.push_back(e.name);
    }
  }
  os::Close(fd);  // a failed close of a directory read changes no lookup
  std::sort(matches.begin(), matches.end());
  if (!matches.empty()) first = matches[0];
  if (matches.size() > 1) second = matches[1];
}

}  // namespace

BaseSpelling FindBaseSpelling(const std::string& base, const std::string& main_extension) {
  BaseSpelling out;
  out.base = base;
  const ParsedName name = ParseDosName(base + LowerAscii(main_extension));
  if (name.parts.empty() || name.trailing_separator) return out;
  const ResolvedName main = ResolveName(name, LastPart::kFile, false);
  if (!main.dirs_found) return out;
  const std::string& given = name.parts.back();
  std::string spelling, other;
  if (main.found && !main.is_directory) {
    spelling = main.last;
    struct stat found {};
    if (!IsBaseFile(main.path, found)) found = main.info;  // a dangling link: compared as itself
    for (const std::string& s : Spellings(given)) {
      struct stat st {};
      if (s != spelling && IsBaseFile(JoinHost(main.parent, s), st) && !SameFile(st, found)) {
        other = s;
        break;
      }
    }
  } else {
    ScanForFile(main.parent.empty() ? "." : main.parent, given, spelling, other);
    if (spelling.empty()) return out;
  }
  // The found name is as long as the given one: stem and extension split
  // where they split in the base path.
  const size_t stem_length = given.size() - main_extension.size();
  out.base.replace(base.size() - stem_length, stem_length, spelling.substr(0, stem_length));
  out.extension = spelling.substr(stem_length);
  out.found = JoinHost(main.parent, spelling);
  if (!other.empty()) {
    out.twin = JoinHost(main.parent, other);
    NoteTwin(out.found, out.twin);
  }
  return out;
}

std::string BaseFileName(const std::string& base, const std::string& found_extension,
                         const std::string& extension) {
  std::string spelled = extension;
  if (found_extension.size() == extension.size()) {
    for (size_t i = 0; i < spelled.size(); ++i) {
      const char c = found_extension[i];
      if (c >= 'a' && c <= 'z') spelled[i] = LowerAsciiChar(spelled[i]);
      if (c >= 'A' && c <= 'Z') spelled[i] = UpperAsciiChar(spelled[i]);
    }
  }
  return base + spelled;
}

std::vector<BaseTwin> TakeBaseTwins() {
  std::vector<BaseTwin> twins;
  twins.swap(BaseTwins());
  return twins;
}

Spellings::Spellings(const std::string& part) {
  names_[count_++] = part;
  for (std::string s : {LowerAscii(part), UpperAscii(part)}) {
    if (std::find(begin(), end(), s) == end()) names_[count_++] = std::move(s);
  }
}

bool EqualFolded(const std::string& a, const std::string& b) {
  return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

std::string JoinHost(const std::string& directory, const std::string& component) {
  if (directory.empty()) return component;
  if (directory.back() == '/') return directory + component;
  return directory + "/" + component;
}

bool OtherSpellingsMissing(const std::string& dir, const std::string& leaf,
                           const std::string& made_as) {
  for (const std::string& spelling : Spellings(leaf)) {
    if (spelling == made_as) continue;
    struct stat st {};
    if (os::Lstat(JoinHost(dir, spelling), st) == 0 || errno != ENOENT) return false;
  }
  return true;
}

std::string DriveRoot() {
  const std::string& root = DriveRootSetting();
  if (root.empty()) return "/";
  return root.back() == '/' ? root : root + "/";
}

void SetDriveRoot(const std::string& host_directory) { DriveRootSetting() = host_directory; }

ParsedName ParseDosName(const std::string& dos_name) {
  ParsedName name;
  size_t at = 0;
  if (dos_name.size() >= 2 && dos_name[1] == ':' && IsDriveLetter(dos_name[0])) {
    // Every drive is the one drive root; "C:NAME" counts from that root too,
    // as there is no per-drive current directory here.
    name.base = DriveRoot();
    at = 2;
  } else if (!dos_name.empty() && IsSeparator(dos_name[0])) {
    RVQ_RESTRICT_WARNING_OFF
    name.base = "/";
    RVQ_RESTRICT_WARNING_ON
  }
  name.parts.reserve(8);  // paths rarely have more parts
  while (at < dos_name.size()) {
    if (IsSeparator(dos_name[at])) {
      ++at;  // empty parts are dropped
      continue;
    }
    size_t end = at;
    while (end < dos_name.size() && !IsSeparator(dos_name[end])) ++end;
    name.parts.emplace_back(dos_name, at, end - at);
    at = end;
  }
  name.trailing_separator = !name.parts.empty() && IsSeparator(dos_name.back());
  return name;
}

std::string CreationSpelling(const std::string& component) {
  size_t dot = component.rfind('.');
  size_t stem_end = dot == std::string::npos ? component.size() : dot;
  bool has_lower = std::any_of(component.begin(), component.begin() + static_cast<long>(stem_end),
                               [](char c) { return c >= 'a' && c <= 'z'; });
  return has_lower ? component : LowerAscii(component);
}

std::string ExactHostPath(const ParsedName& name, size_t count) {
  std::string path = name.base;
  for (size_t i = 0; i < count; ++i) {
    // JoinHost, appended in place.
    if (!path.empty() && path.back() != '/') path += '/';
    path += name.parts[i];
  }
  return path;
}

std::string ResolveDirectories(const ParsedName& name, size_t count, bool& dirs_found) {
  dirs_found = true;
  std::string path = name.base;
  if (count == 0) return path;
  // One stat answers the common case: the exact spelling of the whole path
  // exists, and exact is what every step would pick first.
  std::string exact = ExactHostPath(name, count);
  struct stat st {};
  if (os::Stat(exact, st) == 0 && S_ISDIR(st.st_mode)) return exact;
  for (size_t i = 0; i < count; ++i) {
    const std::string& part = name.parts[i];
    if (!dirs_found || IsDotName(part)) {
      path = JoinHost(path, part);
      continue;
    }
    DirLookup found = FindDirectory(path, part);
    if (found.found) {
      path = JoinHost(path, found.spelling);
    } else {
      dirs_found = false;
      path = JoinHost(path, part);
    }
  }
  return path;
}

ResolvedName ResolveName(const std::string& dos_name, LastPart kind, bool for_create) {
  return ResolveName(ParseDosName(dos_name), kind, for_create);
}

ResolvedName ResolveName(const ParsedName& name, LastPart kind, bool for_create) {
  ResolvedName out;
  if (name.parts.empty()) {
    // A root, or the empty name (which the OS answers as not found).
    out.path = name.base;
    out.parent = name.base;
    out.found = out.is_directory = !name.base.empty();
    return out;
  }
  if (name.trailing_separator) kind = LastPart::kDirectory;
  size_t dirs = name.parts.size() - 1;
  const std::string& part = name.parts.back();
  // A file is looked for in the exact spelling of its directories first:
  // where that directory exists, it is the one the lookup below would pick,
  // so a file found there is the answer, one lstat for the common case.
  // Only when no spelling is there are the directories resolved.
  std::string exact_parent;
  if (kind != LastPart::kDirectory) {
    exact_parent = ExactHostPath(name, dirs);
    if (FindFileSpelling(exact_parent, part, out)) {
      out.parent = exact_parent;
      out.path = JoinHost(out.parent, out.last);
      return out;
    }
  }
  out.parent = ResolveDirectories(name, dirs, out.dirs_found);
  out.last = part;
  if (out.dirs_found) {
    if (kind == LastPart::kDirectory) {
      DirLookup found = FindDirectory(out.parent, part);
      if (found.found) {
        out.found = out.is_directory = true;
        out.last = found.spelling;
        out.info = found.info;
      } else if (found.other_found) {
        out.found = true;
        out.last = found.other_spelling;
        out.info = found.other_info;
      }
    } else {
      // In the exact directory every spelling has just been tried.
      if (out.parent != exact_parent) FindFileSpelling(out.parent, part, out);
      DirLookup scanned;
      if (!out.found && kind == LastPart::kAny && ScanForDirectory(out.parent, part, scanned)) {
        out.found = out.is_directory = true;
        out.last = scanned.spelling;
        out.info = scanned.info;
      }
    }
    if (!out.found && for_create) out.last = CreationSpelling(part);
  }
  out.path = JoinHost(out.parent, out.last);
  if (name.trailing_separator) out.path += "/";
  return out;
}

std::string HostPath(const std::string& dos_name) {
  return ResolveName(dos_name, LastPart::kFile, false).path;
}

std::string HostPathForCreate(const std::string& dos_name) {
  return ResolveName(dos_name, LastPart::kFile, true).path;
}

}  // namespace dos
