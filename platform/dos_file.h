// DOS-style file services on POSIX. The only file code that talks to the
// operating system; every other layer passes on the 16-bit codes it answers.
//
// Names are DOS texts: '\' and '/' both separate, "C:" stands for the drive
// root (the host root, or the directory set with SetDriveRoot), lookups find a
// directory under any letter case and a file under its exact, all-lower or
// all-upper spelling; names the program creates are made in lower case when
// the part before the last '.' has no lower-case letter.
//
// Every operation answers 0 on success or the DOS code of the failure:
//   2 file not found, 3 path not found, 4 too many open files, 5 access
//   denied (also: target of a rename or create-new exists, a directory where
//   a file is wanted, a handle used against its access), 6 invalid handle,
//   33 lock violation, 100 read error / short read, 101 write error / disk
//   full, 102 name not bound, 103 file not open. errno is turned into these
//   in one place (dos_errors.h); nothing here is cached between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

using Handle = int;
constexpr Handle kNoHandle = -1;

// The codes by name. 1 answers a step the file system does not offer
// (unnamed files). 12, 17, 25 and 36 are the DOS answers to what the list
// above does not cover: an access byte other than 0-2, a rename to another
// file system, a position outside 0..0xFFFFFFFF, the kernel out of locks.
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kInvalidAccess = 12;
constexpr uint16_t kNotSameDevice = 17;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kSeekError = 25;
constexpr uint16_t kLockViolation = 33;
constexpr uint16_t kSharingBufferExceeded = 36;
constexpr uint16_t kReadFault = 100;
constexpr uint16_t kWriteFault = 101;
constexpr uint16_t kNameNotBound = 102;
constexpr uint16_t kFileNotOpen = 103;

// Directory-search attributes.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// Access byte of OpenFile: the low three bits choose read (0), write (1) or
// read/write (2); the sharing bits are accepted and mean "deny none".
constexpr uint8_t kOpenRead = 0x00;
constexpr uint8_t kOpenWrite = 0x01;
constexpr uint8_t kOpenReadWrite = 0x02;

enum class Origin { kStart, kCurrent, kEnd };

// One entry found by a directory search.
struct FindEntry {
  std::string name;          // the name as stored on disk
  uint8_t attr = 0;          // kAttr* bits
  uint32_t size = 0;         // bytes (saturated at 0xFFFFFFFF)
  uint32_t packed_time = 0;  // DOS date (high word) and time (low word)
};

// State of one find-first/find-next search; the entries are read at
// FindFirst, so a search sees the directory as it was then.
struct FindState {
  std::vector<FindEntry> entries;
  size_t next = 0;
};

// Host path for a DOS name, as a lookup: existing components in the spelling
// that exists, missing ones as given. Used by the other operations. A leading
// separator starts at the host root, a drive letter at the drive root (also
// "C:NAME": there is no per-drive current directory), anything else at the
// current directory.
std::string HostPath(const std::string& dos_name);
// Host path for a name the program is about to create: an existing file in any
// of the looked-up spellings, otherwise the creation spelling.
std::string HostPathForCreate(const std::string& dos_name);

// Directory search with DOS wildcards ('*', '?', matched without regard to
// case) in the last component. Entries with hidden, system, volume or
// directory attributes are found only when the mask has that bit; plain files
// always. 18 (no more files) when nothing (more) matches; 3 when the
// directory is missing. Wildcard searches list the directory in byte order
// of the names, without "." and ".."; a name without wildcards is looked up
// like any other name (its three spellings, no directory read), and, when the
// mask admits directories and no spelling exists, as a directory under any
// spelling. Attributes: directory, hidden (a leading '.'), read-only (the
// owner may not write); archive, system and volume are never set, and a
// search for volume labels alone (mask 0x08) finds none.
uint16_t FindFirst(const std::string& pattern, uint8_t mask, FindState& state, FindEntry& entry);
uint16_t FindNext(FindState& state, FindEntry& entry);
// The names the same search finds, handed to each as they are read (in no
// particular order; a name is valid only during the call), for callers
// that want nothing else of the entries: a wildcard search reads the
// directory and nothing more, taking each entry's kind from the listing and
// asking the file system only about a link, or an entry of a file system
// that gives no kind. 0, or what FindFirst answers (18 when nothing
// matches, 3 for a missing directory).
uint16_t FindNames(const std::string& pattern, uint8_t mask,
                   const std::function<void(std::string_view name)>& each);

// Opens an existing file; mode is the DOS access byte (12 when its low bits
// are not 0, 1 or 2). A directory answers 5.
uint16_t OpenFile(const std::string& name, uint8_t mode, Handle& handle);
// Creates a file for reading and writing, truncating an existing one (the
// one found under any looked-up spelling).
uint16_t CreateFile(const std::string& name, Handle& handle);
// Creates a file that must not exist yet (any spelling): 5 when it does.
uint16_t CreateNewFile(const std::string& name, Handle& handle);
// Creates a file with a fresh 8-character name in the directory; full_name
// receives the directory text as given, a separator (none when it ends in
// one; '/' when the text holds '/' and no '\'), and the new name. The name
// is 8 random digits (no letters, so no case twin), made with O_EXCL and
// drawn again on a collision.
uint16_t CreateUniqueFile(const std::string& directory, std::string& full_name, Handle& handle);
// An unnamed file: made in directory with no name (O_TMPFILE), open for
// reading and writing, unseen by every other process until LinkUnnamedFile
// names it; closed unnamed, it is gone with its bytes. 1 where the file
// system offers no such files (FUSE, older file systems: the caller makes a
// named file instead), 3 when the directory is missing, otherwise the code
// of the failure. The fault hook's kOpen applies, matched as "00000000" as
// for CreateUniqueFile.
uint16_t CreateUnnamedFile(const std::string& directory, Handle& handle);
// Gives the unnamed file behind handle its name, never replacing: 5 when
// the name exists under any looked-up spelling, the file left open and
// unnamed for another name. The name is made in the creation spelling, as
// RenameFile makes it. While SetSyncBeforeNaming is on, the file's data are
// synced first; a sync that fails is the answer, with no name made. The
// handle stays open, now under that name (the fault hook matches calls on
// it by it). The fault hook's kRename applies, matched on the name: the
// link is the step that names a file, as the rename is for a named one.
uint16_t LinkUnnamedFile(Handle handle, const std::string& name);
// Whether handle is an unnamed file that no link has named yet (false for
// any other handle). A link answered as failed may have named it all the
// same, as a network file system answers a retried request.
bool IsUnnamedFile(Handle handle);
// Whether this process may write the file: open it for writing when it
// exists, create it in its directory when it does not. Asks the permissions
// (a read-only file system included) and opens nothing: 0 when it may, 5
// when it may not, 3 when a directory on the way is missing.
uint16_t CheckWriteAccess(const std::string& name);
// The handle is released even when closing fails.
uint16_t CloseFile(Handle handle);
// Reads up to count bytes with one read; got < count at the end of the file
// is no failure. 5 on a handle open for writing only.
uint16_t ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t& got);
// Writes count bytes; fewer written is 101 (what was written stays). 5 on a
// handle open for reading only. A count of 0 writes and changes nothing.
uint16_t WriteFile(Handle handle, const void* buffer, uint32_t count);
// 25 when the new position would lie outside 0..0xFFFFFFFF.
uint16_t SeekFile(Handle handle, int64_t offset, Origin origin, uint32_t& position);
uint16_t FileSize(Handle handle, uint32_t& size);
// Sets the size of the file to size bytes (shortens or extends with zeros).
uint16_t TruncateFile(Handle handle, uint32_t size);
// Byte-range locks: open-file-description write locks on exactly these bytes
// (the handle must be open for writing, else 5); 33 when another holder has
// them, in this process or another. A lock belongs to its handle: closing
// another handle of the file keeps it, closing this one releases it. A
// length of 0 locks nothing and answers 0. Advisory: reads and writes never
// see 33. On FUSE an unlock first syncs every file the process wrote since
// its last sync, so that the next holder on another machine reads what was
// written under the lock; a failed sync is the answer (101 or the like),
// the lock released anyway.
uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length);
uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length);

// The barrier: makes durable what this process changed since its last sync.
// Every file it wrote or cut (fdatasync), whether its handle is still open
// or was closed since (a file renamed since is synced under its new name,
// one removed since is not), then every directory in which it made,
// renamed, linked or removed a name (fsync; a directory made counts in its
// parent). Nothing is synced twice, and nothing else: the file calls only
// note what changed, so a save that no barrier follows costs no sync. 0, or
// the code of the first failure (101 for an input/output error), every sync
// being tried; what failed is not tried again. Whatever removes or replaces
// the only copy of data calls this first, for the data replacing it.
uint16_t SyncChanges();
// Where a step must keep one thing and no more: SyncFile makes the data of
// one open file durable (fdatasync; 0 when it holds nothing unsynced, 6 for
// no such handle), SyncDirectoryOf the names this process changed in the
// directory that holds the DOS name (fsync; nothing when it changed none),
// as the barrier would; the rest waits for the next barrier. 0 or the code
// of the failed sync.
uint16_t SyncFile(Handle handle);
uint16_t SyncDirectoryOf(const std::string& name);
// For a process that wants every name it makes to lead to durable bytes
// (the posting run, rvqmsg post): while on, RenameFile and ReplaceFile
// first sync the data of a file this process wrote and closed since its
// last sync, and LinkUnnamedFile those of its unnamed file, so that a name,
// once on the disk, never leads to a file whose bytes are not (a *.MSG
// message renamed or linked into place, RVQUIL.DAT). A sync that fails
// fails the rename or link, with nothing named. Off by default: the
// library's saves then sync nothing.
void SetSyncBeforeNaming(bool on);
// Whether it is on: a durable save orders its own writes by it.
bool SyncBeforeNamingOn();

uint16_t DeleteFile(const std::string& name);
// Renames a file; never replaces an existing name (5 when the target exists
// under any looked-up spelling); 17 across file systems.
uint16_t RenameFile(const std::string& from, const std::string& to);
// RenameFile, the new name spelled in the letter case of the name the file
// has now rather than the creation spelling: all lower case when that name
// has no upper-case letter, all upper case when it has no lower-case one,
// as given otherwise. So a report the door left as RECEIPT.1 moves to
// RECEIPT.BAK, one left as receipt.1 to receipt.bak.
uint16_t RenameFileKeepingCase(const std::string& from, const std::string& to);

// Renames from over to, replacing a file there in one step (rename(2)):
// whatever moment the power goes, to names the old file or the new one,
// never neither and never a part. For setup's save of RVQUIL.DAT, which
// writes the new record beside the old one, makes it durable and then
// replaces the old; everything else renames with RenameFile, which never
// replaces. 5 when to is a directory; the fault hook's kRename applies.
uint16_t ReplaceFile(const std::string& from, const std::string& to);

// What tells two names of one file from two files.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file the name finds (a symbolic link is followed);
// 2 or 3 when there is none.
uint16_t IdentifyFile(const std::string& name, FileIdentity& identity);
// The identity of the file an open handle refers to: the file a writer
// still has open, told from one swapped in under its name since; 6 for a
// bad handle.
uint16_t IdentifyHandle(Handle handle, FileIdentity& identity);
// 5 when an entry of that name exists under any spelling.
uint16_t MakeDirectory(const std::string& path);
uint16_t RemoveDirectory(const std::string& path);
uint16_t ChangeDirectory(const std::string& path);
// The current directory as a host path with '/' separators; empty when it
// cannot be read.
std::string CurrentDirectory();
// Expands a name to a full path, resolving "." and ".." textually. A name
// with a drive letter stays on that drive ("C:\MAIL\X", '\' separators); any
// other name is resolved against the current directory into a host path with
// '/' separators. Trailing separators go, except a root's ("C:" gives
// "C:\"); the empty name gives the current directory. Letter case is kept;
// callers that want DOS's upper-casing apply it.
uint16_t ExpandPath(const std::string& name, std::string& full);

// The program directory, ending in '/'. started_as is argv[0]: when it holds
// a '/', its directory part, made absolute against the current directory
// and not resolved (a door directory holding a symlink to the installed
// program is the program directory); otherwise (started through PATH, or
// no argv[0]) the directory that holds the running executable, from
// /proc/self/exe ("./" should that be unreadable).
std::string ProgramDirectory(const std::string& started_as);

// Tests: makes drive letters ("C:") stand for this host directory instead of
// "/". Empty restores "/".
void SetDriveRoot(const std::string& host_directory);

}  // namespace dos
