// Opening, creating and closing files.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/dos_changes.h"
#include "platform/dos_errors.h"
#include "platform/dos_handles.h"
#include "platform/dos_hooks.h"
#include "platform/dos_names.h"
#include "platform/dos_os.h"

namespace dos {

namespace {

// Opens path with flags and records the handle; the code of the failure.
uint16_t OpenHost(const ResolvedName& name, int flags, Handle& handle) {
  int fd = os::Open(name.path, flags);
  if (fd < 0) return DosCodeFromErrno(errno, ErrorContext::kPath, name.dirs_found);
  int access = flags & O_ACCMODE;
  AddHandle(fd, HandleEntry{name.path, access != O_WRONLY, access != O_RDONLY});
  handle = fd;
  return 0;
}

// The names CreateUniqueFile tries come from a generator seeded once from
// the kernel's random source rather than a kernel call per name. A forked
// child seeds again, so that two processes do not try the same names in step.
struct UniqueNames {
  bool seeded = false;
  uint64_t state = 0;
};

UniqueNames& Names() {
  static UniqueNames names;
  return names;
}

void SeedAgainInChild() { Names().seeded = false; }

// Eight random digits: a name with no letters has no case twin to collide
// with. False when the kernel has no random bytes to seed with.
bool NextUniqueLeaf(std::string& leaf) {
  UniqueNames& names = Names();
  if (!names.seeded) {
    static const bool registered = pthread_atfork(nullptr, nullptr, SeedAgainInChild) == 0;
    (void)registered;
    if (!os::RandomBytes(&names.state, sizeof names.state)) return false;
    names.seeded = true;
  }
  // splitmix64: every seed gives a full-period sequence of well-mixed values.
  uint64_t z = names.state += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  leaf.assign(8, '0');
  for (char& c : leaf) {
    c = static_cast<char>('0' + z % 10);
    z /= 10;
  }
  return true;
}

uint16_t Create(const std::string& name, bool must_be_new, Handle& handle) {
  handle = kNoHandle;
  uint16_t code = 0;
  if (FaultFires(FileCall::kOpen, name, code)) return code;
  // The lookup finds an existing file in any looked-up spelling, so that
  // creating never makes a twin that differs only in letter case.
  ResolvedName host = ResolveName(name, LastPart::kFile, true);
  // Through the one map, so that the reason is kept: the code stays 5.
  if (host.is_directory) return DosCodeFromErrno(EISDIR, ErrorContext::kPath);
  if (must_be_new && host.found) return kAccessDenied;
  int flags = O_RDWR | O_CREAT | (must_be_new ? O_EXCL : O_TRUNC);
  const uint16_t opened = OpenHost(host, flags, handle);
  if (opened != 0 || must_be_new) return opened;  // an exclusive create notes its name itself
  if (!host.found) {
    NoteNameChanged(host.path);
  } else if (HandleEntry* file = FindHandle(handle)) {
    file->unsynced = true;  // emptied: that too waits for a sync
  }
  return opened;
}

// An open for writing in the fewest calls: in the exact spelling of the
// directories, each spelling of the file is opened in turn, and the open
// answers whether that spelling is there, as the lookup would ask it. A
// directory refuses such an open (a read-only one would take it, so those
// go the looked-up way), and a link is not followed here (it may lead
// nowhere). True when that settles it: code is 0 with the file open, or 2
// when no spelling is there in a directory that exists. False, with
// nothing opened, leaves the answer to the lookup.
bool OpenedAsSpelled(const std::string& name, int flags, Handle& handle, uint16_t& code) {
  if ((flags & O_ACCMODE) == O_RDONLY) return false;
  const ParsedName parsed = ParseDosName(name);
  if (parsed.parts.empty() || parsed.trailing_separator) return false;
  const size_t dirs = parsed.parts.size() - 1;
  const std::string dir = ExactHostPath(parsed, dirs);
  // One spelling: 1 opened, 0 not there, -1 anything else.
  auto open_as = [&](const std::string& spelling) {
    const std::string path = JoinHost(dir, spelling);
    int fd = os::Open(path, flags | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? 0 : -1;
    AddHandle(fd, HandleEntry{path, (flags & O_ACCMODE) != O_WRONLY, true});
    handle = fd;
    return 1;
  };
  // The exact spelling first; the others are made only when it is not there.
  const std::string& part = parsed.parts.back();
  int result = open_as(part);
  if (result == 0) {
    for (const std::string& spelling : Spellings(part)) {
      if (spelling != part && (result = open_as(spelling)) != 0) break;
    }
  }
  if (result < 0) return false;
  if (result > 0) {
    code = 0;
    return true;
  }
  // Not there under any spelling: a miss, when the directory is as spelled.
  struct stat st {};
  if (dirs > 0 && (os::Stat(dir, st) != 0 || !S_ISDIR(st.st_mode))) return false;
  code = kFileNotFound;
  return true;
}

}  // namespace

uint16_t OpenFile(const std::string& name, uint8_t mode, Handle& handle) {
  handle = kNoHandle;
  int flags = 0;
  switch (mode & 0x07) {
    case kOpenRead:
      flags = O_RDONLY;
      break;
    case kOpenWrite:
      flags = O_WRONLY;
      break;
    case kOpenReadWrite:
      flags = O_RDWR;
      break;
    default:
      return kInvalidAccess;
  }
  uint16_t code = 0;
  if (FaultFires(FileCall::kOpen, name, code)) return code;
  if (OpenedAsSpelled(name, flags, handle, code)) return code;
  ResolvedName host = ResolveName(name, LastPart::kFile, false);
  // Through the one map, so that the reason is kept: the codes stay 2, 3, 5.
  if (!host.found) return DosCodeFromErrno(ENOENT, ErrorContext::kPath, host.dirs_found);
  if (host.is_directory) return DosCodeFromErrno(EISDIR, ErrorContext::kPath);  // DOS opens none
  return OpenHost(host, flags, handle);
}

uint16_t CreateFile(const std::string& name, Handle& handle) { return Create(name, false, handle); }

uint16_t CreateNewFile(const std::string& name, Handle& handle) {
  return Create(name, true, handle);
}

uint16_t CreateUniqueFile(const std::string& directory, std::string& full_name, Handle& handle) {
  handle = kNoHandle;
  full_name.clear();
  std::string prefix = directory;
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/' &&
      !(prefix.size() == 2 && prefix[1] == ':')) {
    prefix += prefix.find('\\') != std::string::npos || prefix.find('/') == std::string::npos ? "\\"
                                                                                              : "/";
  }
  uint16_t code = 0;
  if (FaultFires(FileCall::kOpen, prefix + "00000000", code)) return code;
  ParsedName parsed = ParseDosName(prefix + "x");
  size_t dirs = parsed.parts.size() - 1;
  // The exact spelling of the directory first: where it exists it is the
  // one the lookup would pick. The lookup runs only when it is not there.
  std::string host_dir = ExactHostPath(parsed, dirs);
  bool resolved = false;
  constexpr int kAttempts = 1000;
  std::string leaf;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (!NextUniqueLeaf(leaf)) return kAccessDenied;
    for (;;) {
      std::string path = JoinHost(host_dir, leaf);
      int fd = os::Open(path, O_RDWR | O_CREAT | O_EXCL);
      if (fd >= 0) {
        AddHandle(fd, HandleEntry{path, true, true});
        handle = fd;
        full_name = prefix + leaf;
        return 0;
      }
      if ((errno != ENOENT && errno != ENOTDIR) || resolved) break;
      resolved = true;
      bool dirs_found = true;
      host_dir = ResolveDirectories(parsed, dirs, dirs_found);
      if (!dirs_found) return kPathNotFound;
    }
    if (errno != EEXIST) return DosCodeFromErrno(errno, ErrorContext::kPath, true);
  }
  return kAccessDenied;  // a directory this full of such names
}

uint16_t CheckWriteAccess(const std::string& name) {
  ResolvedName host = ResolveName(name, LastPart::kFile, true);
  if (!host.dirs_found) return kPathNotFound;
  if (host.is_directory) return kAccessDenied;
  // A new file needs a directory this process may write and search.
  const std::string target = host.found ? host.path : (host.parent.empty() ? "." : host.parent);
  const int mode = host.found ? W_OK : W_OK | X_OK;
  if (os::AccessAs(target, mode) != 0) return DosCodeFromErrno(errno, ErrorContext::kPath, true);
  return 0;
}

uint16_t CloseFile(Handle handle) {
  HandleEntry* file = FindHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  uint16_t code = 0;
  bool faulted = FaultFires(FileCall::kClose, file->path, code);
  // Its bytes wait for the next barrier all the same.
  if (file->unsynced && !file->unnamed) NoteClosedUnsynced(file->path);
  // The descriptor goes in every case (Linux releases it even when close
  // fails), so a failed close leaks nothing and holds no lock.
  int result = os::Close(handle);
  int error = errno;
  RemoveHandle(handle);
  if (faulted) return code;
  return result == 0 ? 0 : DosCodeFromErrno(error, ErrorContext::kWrite);
}

}  // namespace dos
