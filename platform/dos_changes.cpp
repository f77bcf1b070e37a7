#include "platform/dos_changes.h"

#include <fcntl.h>

#include <cerrno>
#include <unordered_set>

#include "platform/dos_errors.h"
#include "platform/dos_handles.h"
#include "platform/dos_hooks.h"
#include "platform/dos_os.h"

namespace dos {

namespace {

// A process that writes this many files and never asks for a sync keeps
// no longer list: the next barrier syncs every file system instead.
constexpr size_t kMostNotedFiles = 65536;

struct Changes {
  bool sync_before_naming = false;
  std::unordered_set<std::string> closed_files;
  bool too_many_files = false;
  std::unordered_set<std::string> directories;
};

Changes& Pending() {
  static Changes changes;
  return changes;
}

std::string DirectoryOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

void NoteDirectory(const std::string& path) { Pending().directories.insert(DirectoryOf(path)); }

// The armed fault for a sync of path, or the sync's own answer; 0 when
// the sync was made.
uint16_t SyncOne(int fd, const std::string& path, bool data_only) {
  uint16_t code = 0;
  if (FaultFires(FileCall::kSync, path, code)) return code;
  if ((data_only ? os::SyncData(fd) : os::Sync(fd)) == 0) return 0;
  return DosCodeFromErrno(errno, ErrorContext::kWrite);
}

// Opens what path names now for a sync: -1 with code 0 when nothing is
// there any more (it was removed since: nothing to keep).
int OpenToSync(const std::string& path, int flags, uint16_t& code) {
  code = 0;
  int fd = os::Open(path, flags | O_NOFOLLOW);
  if (fd < 0 && errno == EACCES && (flags & O_DIRECTORY) == 0) {
    fd = os::Open(path, O_WRONLY | O_NOFOLLOW);  // a file only its writer may open
  }
  if (fd < 0 && errno != ENOENT && errno != ENOTDIR) {
    code = DosCodeFromErrno(errno, ErrorContext::kWrite);
  }
  return fd;
}

void KeepFirst(uint16_t& first, uint16_t code) {
  if (first == 0) first = code;
}

}  // namespace

void SetSyncBeforeNaming(bool on) { Pending().sync_before_naming = on; }

bool SyncBeforeNamingOn() { return Pending().sync_before_naming; }

uint16_t SyncBeforeNaming(const std::string& from) {
  Changes& changes = Pending();
  if (!changes.sync_before_naming || changes.closed_files.count(from) == 0) return 0;
  uint16_t code = 0;
  const int fd = OpenToSync(from, O_RDONLY, code);
  if (fd < 0) return code;
  code = SyncOne(fd, from, true);
  (void)os::Close(fd);  // a read-only descriptor: its close loses nothing
  if (code == 0) changes.closed_files.erase(from);
  return code;
}

uint16_t SyncOpenBeforeNaming(Handle handle) {
  HandleEntry* file = FindHandle(handle);
  if (!Pending().sync_before_naming || file == nullptr || !file->unsynced) return 0;
  const uint16_t code = SyncOne(handle, file->path, true);
  if (code == 0) file->unsynced = false;
  return code;
}

uint16_t SyncFile(Handle handle) {
  HandleEntry* file = FindHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  // An unnamed file's bytes belong to no name: nothing to keep yet.
  if (!file->unsynced || file->unnamed) return 0;
  const uint16_t code = SyncOne(handle, file->path, true);
  file->unsynced = false;  // as at the barrier: a failed sync is not tried again
  return code;
}

uint16_t SyncDirectoryOf(const std::string& name) {
  const std::string dir = DirectoryOf(HostPath(name));
  // Names this process did not change there are as durable as they will be.
  if (Pending().directories.count(dir) == 0) return 0;
  uint16_t code = 0;
  const int fd = OpenToSync(dir, O_RDONLY | O_DIRECTORY, code);
  if (fd < 0) return code;
  code = SyncOne(fd, dir, false);
  (void)os::Close(fd);  // a read-only descriptor: its close loses nothing
  Pending().directories.erase(dir);
  return code;
}

void NoteClosedUnsynced(const std::string& path) {
  Changes& changes = Pending();
  if (changes.too_many_files) return;
  if (changes.closed_files.size() >= kMostNotedFiles) {
    changes.closed_files.clear();
    changes.too_many_files = true;
    return;
  }
  changes.closed_files.insert(path);
}

void NoteNameChanged(const std::string& path) { NoteDirectory(path); }

void NoteRemoved(const std::string& path) {
  Pending().closed_files.erase(path);
  NoteDirectory(path);
}

void NoteRenamed(const std::string& from, const std::string& to, bool from_kept) {
  Changes& changes = Pending();
  if (changes.closed_files.count(from) != 0) {
    if (!from_kept) changes.closed_files.erase(from);
    changes.closed_files.insert(to);
  }
  if (!from_kept) NoteDirectory(from);
  NoteDirectory(to);
}

uint16_t SyncWrittenFiles() {
  uint16_t first = 0;
  ForEachHandle([&](Handle handle, HandleEntry& file) {
    // An unnamed file's bytes belong to no name: nothing to keep yet.
    if (!file.unsynced || file.unnamed) return;
    KeepFirst(first, SyncOne(handle, file.path, true));
    file.unsynced = false;
  });
  Changes& changes = Pending();
  if (changes.too_many_files) {
    os::SyncEverything();
    changes.too_many_files = false;
  }
  for (const std::string& path : changes.closed_files) {
    uint16_t code = 0;
    const int fd = OpenToSync(path, O_RDONLY, code);
    if (fd < 0) {
      KeepFirst(first, code);
      continue;
    }
    KeepFirst(first, SyncOne(fd, path, true));
    (void)os::Close(fd);  // a read-only descriptor: its close loses nothing
  }
  changes.closed_files.clear();
  return first;
}

uint16_t SyncChanges() {
  // The data first: a name made durable must never lead to bytes that
  // are not.
  uint16_t first = SyncWrittenFiles();
  Changes& changes = Pending();
  for (const std::string& dir : changes.directories) {
    uint16_t code = 0;
    const int fd = OpenToSync(dir, O_RDONLY | O_DIRECTORY, code);
    if (fd < 0) {
      KeepFirst(first, code);
      continue;
    }
    KeepFirst(first, SyncOne(fd, dir, false));
    (void)os::Close(fd);
  }
  changes.directories.clear();
  return first;
}

}  // namespace dos
