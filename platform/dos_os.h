// The operating-system calls of the file layer, each counted in the call
// statistics (and bytes moved), with EINTR retried where a retry is safe.
// Every wrapper answers what the POSIX call answers and leaves errno set.
// Those that make, rename or remove a name note the change for the barrier
// (dos_changes.h); all that change the disk tell a test's observer
// (os_observer.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/os_observer.h"

namespace dos::os {

int Open(const std::string& path, int flags, mode_t mode = 0666);
int Close(int fd);  // never retried: Linux releases the descriptor anyway
ssize_t Read(int fd, void* buffer, size_t count);
ssize_t Write(int fd, const void* buffer, size_t count);
// At a given offset, without moving the descriptor's position.
ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset);
ssize_t WriteAt(int fd, const void* buffer, size_t count, off_t offset);
off_t Seek(int fd, off_t offset, int whence);
int Fstat(int fd, struct stat& st);
int Stat(const std::string& path, struct stat& st);
int Lstat(const std::string& path, struct stat& st);
int StatAt(int dir_fd, const char* name, struct stat& st, int flags);
int Truncate(int fd, off_t size);
// fdatasync: the file's data reach the file system's storage (on a network
// file system, the server).
int SyncData(int fd);
// fsync: for a directory, its names reach the storage.
int Sync(int fd);
// sync(2): every file system's pending writes; it answers nothing.
void SyncEverything();
// True when the file lies on a FUSE file system (fstatfs); false when that
// cannot be told.
bool OnFuse(int fd);
// faccessat with the effective user and group (AT_EACCESS): what this
// process may do to path (W_OK, X_OK ...), a read-only file system included.
int AccessAs(const std::string& path, int mode);
// F_OFD_SETLK with the given lock type (F_WRLCK or F_UNLCK) on exactly the
// bytes [offset, offset + length).
int SetOfdLock(int fd, short type, off_t offset, off_t length);
int Unlink(const std::string& path);
int MakeDir(const std::string& path, mode_t mode = 0777);
int RemoveDir(const std::string& path);
int ChangeDir(const std::string& path);
// The current directory; false (errno set) when it cannot be read.
bool CurrentDir(std::string& path);
int RenameNoReplace(const std::string& from, const std::string& to);
int Link(const std::string& from, const std::string& to);
// open(2) of an unnamed file (O_TMPFILE) in directory, with flags (O_RDWR
// and the like) added; linkable. No name is made.
int OpenUnnamed(const std::string& directory, int flags, mode_t mode = 0666);
// linkat(2) of the open file fd to the new name to, never replacing (EEXIST):
// by the descriptor itself (AT_EMPTY_PATH), or, where the kernel refuses
// that to this process, by /proc/self/fd.
int LinkOpen(int fd, const std::string& to);
// rename(2): replaces an existing target.
int RenameReplacing(const std::string& from, const std::string& to);
// Fills buffer with random bytes; false when the kernel has none to give.
bool RandomBytes(void* buffer, size_t count);
bool ReadLink(const std::string& path, std::string& target);

// One directory entry as the kernel lists it.
struct DirEntry {
  std::string name;
  unsigned char type = 0;  // DT_* (DT_UNKNOWN when the file system does not say)
};
// Lists a directory (without "." and ".."). Answers a descriptor of it for
// StatAt, which the caller closes; -1 (errno set) when it cannot be read.
int ListDir(const std::string& path, std::vector<DirEntry>& entries);
// The same, handing each entry to visit as it is read, with the directory's
// descriptor (for StatAt), and keeping no listing; the name is valid only
// during the call.
int ListDir(const std::string& path,
            const std::function<void(int dir_fd, const char* name, unsigned char type)>& visit);

// Tests: makes RenameNoReplace fail with EINVAL, as on a file system that
// lacks RENAME_NOREPLACE, so that the link-and-unlink way is taken.
void SimulateNoRenameNoReplaceForTests(bool on);
// Tests: makes OpenUnnamed fail with EOPNOTSUPP, as on a file system
// without unnamed files (FUSE, older file systems).
void SimulateNoUnnamedFilesForTests(bool on);
// Benchmarks: SyncData, Sync and SyncEverything answer success without
// asking the kernel, so that a run with its barriers can be timed against
// the same run without them. Skipped syncs are not counted.
void SkipSyncsForBenchmarks(bool on);
// Tests: makes OnFuse answer true for every file it can ask about.
void SimulateFuseForTests(bool on);
// Tests: Link and Unlink, when they succeed, answer EEXIST and ENOENT, as a
// network file system answers a retried request for a call it made.
void SimulateRetriedRequestsForTests(bool on);

}  // namespace dos::os
