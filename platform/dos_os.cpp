/*
 * Thin wrappers around Linux system calls that hand back the kernel's own result and errno while
 * keeping statistics and change records on the side. Most calls run through Counted, which repeats
 * them when a signal interrupts; close, getcwd and sync count themselves. Once a call that changes
 * names or contents has succeeded, the change is noted for later syncing and reported to the
 * observer, if one is set. Process-wide flags in function-local statics make some wrappers skip
 * their work or answer like a less capable file system.
 */
#include "platform/dos_os.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/dos_changes.h"
#include "platform/dos_hooks.h"

namespace dos::os {

namespace {

// Runs one system call, counting it, and repeats it while a signal
// interrupts it.
template <typename Call>
auto Counted(Call call) {
  // Each attempt is counted, so a call interrupted twice adds three. The call must answer -1 on
  // failure and set errno; errors other than EINTR go to the caller with errno untouched.
  for (;;) {
    CountOsCall();
    auto result = call();
    if (result == -1 && errno == EINTR) continue;
    return result;
  }
}

}  // namespace

void SetChangeObserverForTests(ChangeObserver* observer) { hooks_state::observer = observer; }

int Open(const std::string& path, int flags, mode_t mode) {
  // O_CLOEXEC keeps the descriptor from leaking into a program started with exec.
  int fd = Counted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
  if (fd < 0) return fd;
  // Only an exclusive create is sure to have made the name; CreateFile
  // notes the others it made.
  if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) NoteNameChanged(path);
  if (ChangeObserver* o = Observer()) o->Opened(fd, path, flags);
  return fd;
}

// Not run through Counted: Linux frees the descriptor even when close reports EINTR, and a second
// close could hit a descriptor another thread has just been given.
int Close(int fd) {
  CountOsCall();
  int result = ::close(fd);
  if (ChangeObserver* o = Observer()) o->Closed(fd);  // released whatever close answers
  return result;
}

// May return fewer bytes than asked, and 0 at the end of the file; only a signal before any byte
// arrived leads to a repeat.
ssize_t Read(int fd, void* buffer, size_t count) {
  ssize_t n = Counted([&] { return ::read(fd, buffer, count); });
  if (n > 0) CountBytesRead(static_cast<uint64_t>(n));
  return n;
}

ssize_t Write(int fd, const void* buffer, size_t count) {
  ssize_t n = Counted([&] { return ::write(fd, buffer, count); });
  if (n > 0) CountBytesWritten(static_cast<uint64_t>(n));
  // The write's offset is worked out afterwards from the position it left: 10 bytes that end at
  // position 110 are reported at 100. This also holds for a descriptor opened with O_APPEND, whose
  // offset is not known beforehand. The extra lseek is left out of the statistics.
  if (ChangeObserver* o = Observer(); o != nullptr && n > 0) {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);  // a pipe has none, and no disk
    if (end >= 0) o->Wrote(fd, end - n, buffer, static_cast<size_t>(n));
  }
  return n;
}

ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) {
  ssize_t n = Counted([&] { return ::pread(fd, buffer, count, offset); });
  if (n > 0) CountBytesRead(static_cast<uint64_t>(n));
  return n;
}

ssize_t WriteAt(int fd, const void* buffer, size_t count, off_t offset) {
  ssize_t n = Counted([&] { return ::pwrite(fd, buffer, count, offset); });
  if (n > 0) CountBytesWritten(static_cast<uint64_t>(n));
  if (ChangeObserver* o = Observer(); o != nullptr && n > 0) {
    o->Wrote(fd, offset, buffer, static_cast<size_t>(n));
  }
  return n;
}

off_t Seek(int fd, off_t offset, int whence) {
  return Counted([&] { return ::lseek(fd, offset, whence); });
}

int Fstat(int fd, struct stat& st) {
  return Counted([&] { return ::fstat(fd, &st); });
}

int Stat(const std::string& path, struct stat& st) {
  return Counted([&] { return ::stat(path.c_str(), &st); });
}

int Lstat(const std::string& path, struct stat& st) {
  return Counted([&] { return ::lstat(path.c_str(), &st); });
}

int StatAt(int dir_fd, const char* name, struct stat& st, int flags) {
  return Counted([&] { return ::fstatat(dir_fd, name, &st, flags); });
}

// AT_EACCESS asks with the effective user and group, the ones an open would be judged by; plain
// access uses the real ones.
int AccessAs(const std::string& path, int mode) {
  return Counted([&] { return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS); });
}

int Truncate(int fd, off_t size) {
  int result = Counted([&] { return ::ftruncate(fd, size); });
  if (ChangeObserver* o = Observer(); o != nullptr && result == 0) o->Truncated(fd, size);
  return result;
}

namespace {
bool& SyncsSkipped() {
  static bool skip = false;
  return skip;
}
}  // namespace

void SkipSyncsForBenchmarks(bool on) { SyncsSkipped() = on; }

int SyncData(int fd) {
  // Answers success without a sync, and neither the statistics nor the observer hears of one.
  if (SyncsSkipped()) return 0;
  CountSync();
  int result = Counted([&] { return ::fdatasync(fd); });
  if (ChangeObserver* o = Observer(); o != nullptr && result == 0) o->SyncedData(fd);
  return result;
}

int Sync(int fd) {
  if (SyncsSkipped()) return 0;
  CountSync();
  int result = Counted([&] { return ::fsync(fd); });
  if (ChangeObserver* o = Observer(); o != nullptr && result == 0) o->Synced(fd);
  return result;
}

void SyncEverything() {
  if (SyncsSkipped()) return;
  CountOsCall();
  CountSync();
  ::sync();
}

namespace {
bool& SimulatedFuse() {
  static bool simulate = false;
  return simulate;
}
}  // namespace

void SimulateFuseForTests(bool on) { SimulatedFuse() = on; }

bool OnFuse(int fd) {
  constexpr long kFuseSuperMagic = 0x65735546;  // FUSE_SUPER_MAGIC of linux/magic.h
  struct statfs fs {};
  // A failed fstatfs answers false, even while FUSE is simulated.
  const bool asked = Counted([&] { return ::fstatfs(fd, &fs); }) == 0;
  return asked && (fs.f_type == kFuseSuperMagic || SimulatedFuse());
}

// The lock belongs to the open file description, not the process, so two separate opens in one
// process conflict, and closing one does not drop the other's lock. F_OFD_SETLK does not wait: a
// conflict returns -1 at once. A length of 0 reaches to the end of the file however far it grows.
int SetOfdLock(int fd, short type, off_t offset, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  lock.l_pid = 0;  // required for open-file-description locks
  return Counted([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); });
}

namespace {
bool& RetriedRequests() {
  static bool simulate = false;
  return simulate;
}

// What a network file system may answer a retried request for a call that
// was made: the call's own refusal of its second try.
int AnsweredAsRetried(int result, int retry_error) {
  // A real failure keeps its own errno; only a success is turned into a refusal. Callers come here
  // after noting the change, so the records show what really happened on the disk.
  if (result != 0 || !RetriedRequests()) return result;
  errno = retry_error;
  return -1;
}
}  // namespace

void SimulateRetriedRequestsForTests(bool on) { RetriedRequests() = on; }

int Unlink(const std::string& path) {
  int result = Counted([&] { return ::unlink(path.c_str()); });
  if (result == 0) {
    NoteRemoved(path);
    if (ChangeObserver* o = Observer()) o->Unlinked(path);
  }
  return AnsweredAsRetried(result, ENOENT);
}

int MakeDir(const std::string& path, mode_t mode) {
  int result = Counted([&] { return ::mkdir(path.c_str(), mode); });
  if (result == 0) {
    NoteNameChanged(path);
    if (ChangeObserver* o = Observer()) o->MadeDir(path);
  }
  return result;
}

int RemoveDir(const std::string& path) {
  int result = Counted([&] { return ::rmdir(path.c_str()); });
  if (result == 0) {
    NoteRemoved(path);
    if (ChangeObserver* o = Observer()) o->RemovedDir(path);
  }
  return result;
}

int ChangeDir(const std::string& path) {
  return Counted([&] { return ::chdir(path.c_str()); });
}

bool CurrentDir(std::string& path) {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    // Counted compares with -1, but getcwd reports failure with a null pointer, so the call is
    // counted by hand.
    CountOsCall();
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      path = buffer.data();
      return true;
    }
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
}

namespace {
bool& NoRenameNoReplace() {
  static bool simulate = false;
  return simulate;
}
}  // namespace

void SimulateNoRenameNoReplaceForTests(bool on) { NoRenameNoReplace() = on; }

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (NoRenameNoReplace()) {
    // The errno renameat2 gives on a file system that does not support RENAME_NOREPLACE.
    errno = EINVAL;
    return -1;
  }
  int result = Counted(
      [&] { return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE); });
  if (result == 0) {
    NoteRenamed(from, to, false);
    if (ChangeObserver* o = Observer()) o->Renamed(from, to);
  }
  return result;
}

int RenameReplacing(const std::string& from, const std::string& to) {
  int result = Counted([&] { return ::rename(from.c_str(), to.c_str()); });
  if (result == 0) {
    // Must come before NoteRenamed: afterwards the name stands for the file moved there, not for
    // the one replaced.
    NoteRemoved(to);  // the file replaced needs no sync any more
    NoteRenamed(from, to, false);
    if (ChangeObserver* o = Observer()) o->Renamed(from, to);
  }
  return result;
}

int Link(const std::string& from, const std::string& to) {
  int result = Counted([&] { return ::link(from.c_str(), to.c_str()); });
  if (result == 0) {
    // Unlike after a rename, the old name still exists, hence true here and false in the renames.
    NoteRenamed(from, to, true);
    if (ChangeObserver* o = Observer()) o->Linked(from, to);
  }
  return AnsweredAsRetried(result, EEXIST);
}

namespace {
bool& NoUnnamedFiles() {
  static bool simulate = false;
  return simulate;
}
// Set once the kernel refused a link by the descriptor alone (before Linux
// 6.10 it takes CAP_DAC_READ_SEARCH): from then on /proc/self/fd is used.
bool& EmptyPathRefused() {
  static bool refused = false;
  return refused;
}
}  // namespace

void SimulateNoUnnamedFilesForTests(bool on) { NoUnnamedFiles() = on; }

int OpenUnnamed(const std::string& directory, int flags, mode_t mode) {
  if (NoUnnamedFiles()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  // O_TMPFILE does not include O_CREAT, so Open notes no new name for it; LinkOpen does that when
  // the file gets one. The observer's Opened is given the directory's path.
  return Open(directory, flags | O_TMPFILE, mode);
}

int LinkOpen(int fd, const std::string& to) {
  int result = -1;
  if (!EmptyPathRefused()) {
    result = Counted([&] { return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH); });
  }
  // ENOENT and EPERM are ambiguous: they may refuse the empty path or concern the target name
  // itself, such as a missing directory. The second way decides, and only its success is
  // remembered. Other errors, such as EEXIST, are final.
  if (EmptyPathRefused() || (result != 0 && (errno == ENOENT || errno == EPERM))) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the open file and
    // not the entry.
    result = Counted(
        [&] { return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW); });
    // The descriptor's own way was refused, not the name: the other worked.
    if (result == 0) EmptyPathRefused() = true;
  }
  if (result == 0) {
    NoteNameChanged(to);
    if (ChangeObserver* o = Observer()) o->LinkedOpen(fd, to);
  }
  return AnsweredAsRetried(result, EEXIST);
}

// getrandom may deliver less than asked, so the loop goes on behind what has arrived. On false the
// buffer may be partly filled; a count of 0 succeeds without a call.
bool RandomBytes(void* buffer, size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    ssize_t n = Counted([&] { return ::getrandom(out, count, 0); });
    if (n <= 0) return false;
    out += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadLink(const std::string& path, std::string& target) {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    ssize_t n = Counted([&] { return ::readlink(path.c_str(), buffer.data(), buffer.size()); });
    if (n < 0) return false;
    // readlink cuts a long target without an error, so a completely filled buffer may hold only
    // part of it. With 4096 bytes a target of 4095 is accepted, while one of 4096 is read again
    // with 8192.
    if (static_cast<size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Returns what the visiting overload returns: on success an open directory descriptor that the
// caller must close. After -1, entries may hold the names read before the error.
int ListDir(const std::string& path, std::vector<DirEntry>& entries) {
  entries.clear();
  return ListDir(path, [&entries](int, const char* name, unsigned char type) {
    entries.push_back(DirEntry{name, type});
  });
}

// On success the directory's descriptor is returned still open and belongs to the caller; on
// failure it is closed here. The visitor can pass dir_fd to StatAt. The name points into a buffer
// the next read overwrites, so it must be copied to outlive the visit, and type may be DT_UNKNOWN
// on some file systems.
int ListDir(const std::string& path,
            const std::function<void(int dir_fd, const char* name, unsigned char type)>& visit) {
  int fd = Open(path.empty() ? "." : path, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -1;
  // Raw getdents64 so that the statistics count the kernel's calls, not one
  // per entry.
  alignas(8) char buffer[32768];
  for (;;) {
    ssize_t n = Counted([&] { return ::getdents64(fd, buffer, sizeof buffer); });
    if (n < 0) {
      // Close may overwrite errno, and the caller needs the one from the failed read.
      int saved = errno;
      Close(fd);
      errno = saved;
      return -1;
    }
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      auto* d = reinterpret_cast<struct dirent64*>(buffer + at);
      // Records vary in length. Stepping on before the test for "." and ".." lets continue skip
      // them without looping on the same record.
      at += d->d_reclen;
      if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
      visit(fd, d->d_name, d->d_type);
    }
  }
  return fd;
}

}  // namespace dos::os
