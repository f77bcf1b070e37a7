// Unnamed files: made with no name in a directory, written, and given their
// name in one step that never replaces. A file so made is seen by nobody
// until it has its name, and it costs the directory one change (the link)
// where a named file renamed into place costs two.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_changes.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_handles.h"
#include "platform/dos_hooks.h"
#include "platform/dos_names.h"
#include "platform/dos_os.h"
#include "platform/restrict_warning.h"

namespace dos {

namespace {

// What a file system that offers no unnamed files answers: EOPNOTSUPP
// (FUSE without them, most network file systems), EISDIR (a kernel older
// than O_TMPFILE, which sees a directory opened for writing), EINVAL or
// ENOSYS.
bool RefusesUnnamedFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// The host directory an unnamed file is made in: "." for the current one.
std::string HostDirectory(std::string path) {
  RVQ_RESTRICT_WARNING_OFF
  if (path.empty()) path = ".";
  RVQ_RESTRICT_WARNING_ON
  return path;
}

// The name path leads to the file open as handle: a link made whose answer
// was lost (a network file system answering a retried request with EEXIST).
bool LeadsToOpenFile(const std::string& path, Handle handle) {
  struct stat named {
  }, open{};
  return os::Lstat(path, named) == 0 && os::Fstat(handle, open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The link to the host path; 0 when made (the handle's file then has that
// name), otherwise the code, errno kept for the caller.
uint16_t LinkTo(Handle handle, HandleEntry& file, const std::string& path) {
  if (os::LinkOpen(handle, path) != 0) {
    const int error = errno;
    if (error != EEXIST || !LeadsToOpenFile(path, handle)) {
      errno = error;
      return DosCodeFromErrno(error, ErrorContext::kPath);
    }
  }
  file.path = path;
  file.unnamed = false;
  return 0;
}

// The link in the fewest calls, as a rename is made (dos_paths.cpp): in the
// exact spelling of the directories, the other spellings looked at first,
// the link answering for the one it makes. Otherwise the looked-up way.
uint16_t LinkNamed(Handle handle, HandleEntry& file, const std::string& name) {
  const ParsedName target = ParseDosName(name);
  if (!target.parts.empty() && !target.trailing_separator) {
    const std::string dir = ExactHostPath(target, target.parts.size() - 1);
    const std::string& leaf = target.parts.back();
    const std::string made_as = CreationSpelling(leaf);
    if (OtherSpellingsMissing(dir, leaf, made_as)) {
      const uint16_t code = LinkTo(handle, file, JoinHost(dir, made_as));
      // Only a directory not spelled so is left to the lookup (EEXIST is 5).
      if (code == 0 || (errno != ENOENT && errno != ENOTDIR)) return code;
    }
  }
  const ResolvedName host = ResolveName(target, LastPart::kFile, true);
  if (!host.dirs_found) return kPathNotFound;
  // A name under any looked-up spelling is the same name on DOS.
  if (host.found) return kAccessDenied;
  return LinkTo(handle, file, host.path);
}

}  // namespace

uint16_t CreateUnnamedFile(const std::string& directory, Handle& handle) {
  handle = kNoHandle;
  uint16_t code = 0;
  if (FaultFires(FileCall::kOpen, "00000000", code)) return code;
  const ParsedName parsed = ParseDosName(directory);
  const size_t dirs = parsed.parts.size();
  // The exact spelling first, as for create-unique: where it exists it is
  // the one the lookup would pick.
  std::string host_dir = HostDirectory(ExactHostPath(parsed, dirs));
  int fd = os::OpenUnnamed(host_dir, O_RDWR);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    bool dirs_found = true;
    host_dir = HostDirectory(ResolveDirectories(parsed, dirs, dirs_found));
    if (!dirs_found) return kPathNotFound;
    fd = os::OpenUnnamed(host_dir, O_RDWR);
  }
  if (fd < 0) {
    if (RefusesUnnamedFiles(errno)) return kInvalidFunction;
    return DosCodeFromErrno(errno, ErrorContext::kPath, true);
  }
  HandleEntry entry{host_dir, true, true};
  entry.unnamed = true;
  AddHandle(fd, std::move(entry));
  handle = fd;
  return 0;
}

uint16_t LinkUnnamedFile(Handle handle, const std::string& name) {
  HandleEntry* file = FindHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  if (!file->unnamed) return kAccessDenied;  // named already: a second name is no save
  uint16_t code = 0;
  bool made_anyway = false;
  const bool faulted = FaultFires(FileCall::kRename, name, name, code, made_anyway);
  if (faulted && !made_anyway) return code;
  // The bytes on the disk before the name that leads to them.
  uint16_t linked = SyncOpenBeforeNaming(handle);
  if (linked == 0) linked = LinkNamed(handle, *file, name);
  return faulted ? code : linked;
}

bool IsUnnamedFile(Handle handle) {
  const HandleEntry* file = FindHandle(handle);
  return file != nullptr && file->unnamed;
}

}  // namespace dos
