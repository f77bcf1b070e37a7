// Operations on names: delete, rename, directories, the current directory,
// full-path expansion and the program's own directory.
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/dos_changes.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_hooks.h"
#include "platform/dos_names.h"
#include "platform/dos_os.h"
#include "platform/dos_text.h"

namespace dos {

namespace {

// Splits text at either separator and resolves "." and ".." by the text
// alone (".." at the root stays at the root).
std::vector<std::string> NormalParts(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : text) {
    if (IsSeparator(c)) {
      flush();
    } else {
      part.push_back(c);
    }
  }
  flush();
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (const std::string& p : parts) {
    out += separator;
    out += p;
  }
  return out.empty() ? std::string(1, separator) : out;
}

// Both names lead to one file.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa = {}, sb = {};
  return os::Lstat(a, sa) == 0 && os::Lstat(b, sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The usual rename in the fewest calls: both names in the exact spelling of
// their directories, the source under its own spelling, the target under
// none of its spellings. The never-replacing rename answers for the source
// and for the spelling the target is made in; only the target's other
// spellings are looked up first. True when the rename is made. Anything
// else (a spelling there, a directory or source under another spelling, a
// file system without the flag) is false with nothing done, and the
// lookups below then answer as if this had not been tried.
bool RenamedAsSpelled(const std::string& from, const std::string& to) {
  const ParsedName source = ParseDosName(from);
  const ParsedName target = ParseDosName(to);
  if (source.parts.empty() || target.parts.empty() || source.trailing_separator ||
      target.trailing_separator) {
    return false;
  }
  const std::string target_dir = ExactHostPath(target, target.parts.size() - 1);
  const std::string& leaf = target.parts.back();
  const std::string made_as = CreationSpelling(leaf);
  if (!OtherSpellingsMissing(target_dir, leaf, made_as)) return false;
  return os::RenameNoReplace(ExactHostPath(source, source.parts.size()),
                             JoinHost(target_dir, made_as)) == 0;
}

// The rename itself; Rename puts the fault hook before it. A name kept in
// the letter case of the file's own goes the looked-up way.
uint16_t RenameNoReplace(const std::string& from, const std::string& to, bool keep_case) {
  if (SyncBeforeNamingOn()) {
    const ResolvedName source = ResolveName(from, LastPart::kFile, false);
    if (source.found) {
      if (uint16_t code = SyncBeforeNaming(source.path); code != 0) return code;
    }
  }
  if (!keep_case && RenamedAsSpelled(from, to)) return 0;
  // The refusals go through the one map, so that their reasons are kept.
  ResolvedName source = ResolveName(from, LastPart::kFile, false);
  if (!source.found) return DosCodeFromErrno(ENOENT, ErrorContext::kPath, source.dirs_found);
  ResolvedName target = ResolveName(to, LastPart::kFile, true);
  if (!target.dirs_found) return DosCodeFromErrno(ENOENT, ErrorContext::kPath, false);
  // A target under any looked-up spelling is the same name on DOS.
  if (target.found) {
    return DosCodeFromErrno(target.is_directory ? EISDIR : EEXIST, ErrorContext::kPath);
  }
  ParsedName wanted = ParseDosName(to);
  std::string target_path = target.path;
  if (keep_case && !wanted.parts.empty() && !wanted.trailing_separator) {
    target_path = JoinHost(target.parent, InLetterCaseOf(source.last, wanted.parts.back()));
  }
  if (os::RenameNoReplace(source.path, target_path) == 0) return 0;
  int error = errno;
  if (error != EINVAL && error != ENOSYS && error != ENOTSUP) {
    return DosCodeFromErrno(error, ErrorContext::kPath);
  }
  // A file system without RENAME_NOREPLACE: link refuses an existing
  // target just as well. A plain rename(2) would replace it, so there is no
  // third way.
  if (os::Link(source.path, target_path) != 0) {
    error = errno;
    // EEXIST, and EPERM where the file system has no hard links: both 5.
    // A network file system may answer EEXIST to a retried request for a
    // link it made: the target is then the source itself, and the rename
    // goes on (else the file would be left under both names).
    if (error != EEXIST || !SameFile(source.path, target_path)) {
      return DosCodeFromErrno(error, ErrorContext::kPath);
    }
  }
  if (os::Unlink(source.path) != 0) {
    error = errno;
    // The source name is gone (a retried request answers so for an unlink
    // it made): the target alone holds the file, and taking it back would
    // lose it.
    if (error == ENOENT) return 0;
    // Take the new name back so that the rename has not happened. Should
    // that fail too, both names lead to the file: nothing is lost, and the
    // caller hears that the rename failed.
    static_cast<void>(os::Unlink(target_path));
    return DosCodeFromErrno(error, ErrorContext::kPath);
  }
  return 0;
}

uint16_t Rename(const std::string& from, const std::string& to, bool keep_case) {
  uint16_t code = 0;
  bool made_anyway = false;
  if (FaultFires(FileCall::kRename, from, to, code, made_anyway)) {
    // Refused, whatever the rename itself answers.
    if (made_anyway) (void)RenameNoReplace(from, to, keep_case);
    return code;
  }
  return RenameNoReplace(from, to, keep_case);
}

}  // namespace

uint16_t DeleteFile(const std::string& name) {
  ResolvedName host = ResolveName(name, LastPart::kFile, false);
  if (!host.found) return host.dirs_found ? kFileNotFound : kPathNotFound;
  if (host.is_directory) return kAccessDenied;
  if (os::Unlink(host.path) != 0) return DosCodeFromErrno(errno, ErrorContext::kPath);
  return 0;
}

uint16_t RenameFile(const std::string& from, const std::string& to) {
  return Rename(from, to, false);
}

uint16_t RenameFileKeepingCase(const std::string& from, const std::string& to) {
  return Rename(from, to, true);
}

uint16_t ReplaceFile(const std::string& from, const std::string& to) {
  uint16_t code = 0;
  bool made_anyway = false;
  const bool faulted = FaultFires(FileCall::kRename, from, to, code, made_anyway);
  if (faulted && !made_anyway) return code;
  ResolvedName source = ResolveName(from, LastPart::kFile, false);
  if (!source.found) return source.dirs_found ? kFileNotFound : kPathNotFound;
  ResolvedName target = ResolveName(to, LastPart::kFile, true);
  if (!target.dirs_found) return kPathNotFound;
  if (target.is_directory) return kAccessDenied;
  if (SyncBeforeNamingOn()) {
    if (uint16_t synced = SyncBeforeNaming(source.path); synced != 0) return synced;
  }
  if (os::RenameReplacing(source.path, target.path) != 0) {
    return faulted ? code : DosCodeFromErrno(errno, ErrorContext::kPath);
  }
  return faulted ? code : 0;
}

uint16_t IdentifyFile(const std::string& name, FileIdentity& identity) {
  identity = FileIdentity{};
  ResolvedName host = ResolveName(name, LastPart::kFile, false);
  if (!host.found) return host.dirs_found ? kFileNotFound : kPathNotFound;
  struct stat st {};
  if (os::Stat(host.path, st) != 0) return DosCodeFromErrno(errno, ErrorContext::kPath);
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  return 0;
}

uint16_t IdentifyHandle(Handle handle, FileIdentity& identity) {
  identity = FileIdentity{};
  struct stat st {};
  if (os::Fstat(handle, st) != 0) return kInvalidHandle;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  return 0;
}

uint16_t MakeDirectory(const std::string& path) {
  ResolvedName host = ResolveName(path, LastPart::kDirectory, true);
  if (!host.dirs_found) return kPathNotFound;
  if (host.found) return kAccessDenied;  // exists, in some spelling
  if (os::MakeDir(host.path) != 0) return DosCodeFromErrno(errno, ErrorContext::kPath, false);
  return 0;
}

uint16_t RemoveDirectory(const std::string& path) {
  ResolvedName host = ResolveName(path, LastPart::kDirectory, false);
  if (!host.found) return kPathNotFound;
  if (os::RemoveDir(host.path) != 0) return DosCodeFromErrno(errno, ErrorContext::kPath, false);
  return 0;
}

uint16_t ChangeDirectory(const std::string& path) {
  ResolvedName host = ResolveName(path, LastPart::kDirectory, false);
  if (!host.found) return kPathNotFound;
  if (os::ChangeDir(host.path) != 0) return DosCodeFromErrno(errno, ErrorContext::kPath, false);
  return 0;
}

std::string CurrentDirectory() {
  std::string path;
  if (!os::CurrentDir(path)) return "";
  return path;
}

uint16_t ExpandPath(const std::string& name, std::string& full) {
  full.clear();
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    // Every drive counts from its root: there is no per-drive current directory.
    full = name.substr(0, 2) + JoinParts(NormalParts(name.substr(2)), '\\');
    return 0;
  }
  std::string text = name;
  if (text.empty() || !IsSeparator(text[0])) {
    std::string cwd;
    if (!os::CurrentDir(cwd)) return DosCodeFromErrno(errno, ErrorContext::kPath, false);
    text = cwd + "/" + text;
  }
  full = JoinParts(NormalParts(text), '/');
  return 0;
}

std::string ProgramDirectory(const std::string& started_as) {
  size_t cut = started_as.rfind('/');
  if (cut != std::string::npos) {
    // The path as given, not resolved: a symlink in a door directory makes
    // that directory the program's. Only "." and repeated '/' go, which
    // change nothing; ".." stays, since a symlink before it decides where
    // it leads.
    std::string dir = started_as.substr(0, cut + 1);
    std::string cwd;
    // Without the start directory the relative path still leads there.
    if (dir[0] != '/' && os::CurrentDir(cwd)) dir = cwd + "/" + dir;
    std::string tidy = dir[0] == '/' ? "/" : "";
    size_t start = 0;
    for (size_t end; (end = dir.find('/', start)) != std::string::npos; start = end + 1) {
      const std::string part = dir.substr(start, end - start);
      if (!part.empty() && part != ".") tidy += part + "/";
    }
    return tidy.empty() ? "./" : tidy;
  }
  std::string exe;
  if (!os::ReadLink("/proc/self/exe", exe)) return "./";
  cut = exe.rfind('/');
  if (cut == std::string::npos) return "./";
  return exe.substr(0, cut + 1);
}

}  // namespace dos
