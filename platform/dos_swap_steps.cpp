/*
 * Reads which file a handle refers to and pushes file data or directory entries to storage,
 * answering failed system calls with DOS codes.
 */
#include "platform/dos_swap_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/dos_os.h"

namespace dos {

uint16_t IdentifyHandle(Handle handle, FileIdentity& identity) {
  identity = FileIdentity{};
  struct stat st {};
  if (os::Fstat(handle, st) != 0) return kInvalidHandle;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  return 0;
}

uint16_t SyncHandle(Handle handle) {
  if (os::SyncData(handle) != 0) return DosCodeFromErrno(errno, ErrorContext::kWrite);
  return 0;
}

uint16_t SyncDirectoryOf(const std::string& name) {
  const std::string host = HostPath(name);
  const size_t slash = host.find_last_of('/');
  // The slash is kept, so /a/b gives /a/ and /b gives / rather than an empty path.
  const std::string dir = slash == std::string::npos ? "." : host.substr(0, slash + 1);
  const int fd = os::Open(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return DosCodeFromErrno(errno, ErrorContext::kPath);
  uint16_t code = 0;
  // The code is taken from errno here because the close below may change errno.
  if (os::SyncData(fd) != 0) code = DosCodeFromErrno(errno, ErrorContext::kWrite);
  os::Close(fd);  // a directory opened for reading has nothing to lose
  return code;
}

}  // namespace dos
