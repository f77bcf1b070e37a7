#include "platform/dos_plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/dos_handles.h"
#include "platform/dos_hooks.h"
#include "platform/dos_names.h"
#include "platform/dos_os.h"

namespace dos {

namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no plain file";
}

}  // namespace

uint16_t OpenPlainFile(const std::string& name, Handle& handle) {
  handle = kNoHandle;
  uint16_t code = 0;
  if (FaultFires(FileCall::kOpen, name, code)) return code;
  const ResolvedName host = ResolveName(name, LastPart::kFile, false);
  if (!host.found) return DosCodeFromErrno(ENOENT, ErrorContext::kPath, host.dirs_found);
  // Without O_NONBLOCK the open of a FIFO waits for a writer, for good when
  // none comes. A plain file reads the same with it.
  const int fd = os::Open(host.path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return DosCodeFromErrno(errno, ErrorContext::kPath, host.dirs_found);
  struct stat st {};
  if (os::Fstat(fd, st) != 0) {
    const int error = errno;
    (void)os::Close(fd);  // only opened to ask: nothing was read
    return DosCodeFromErrno(error, ErrorContext::kPath);
  }
  if (!S_ISREG(st.st_mode)) {
    (void)os::Close(fd);  // as above
    NoteFailure(KindOf(st.st_mode) + ", not a plain file");
    return kAccessDenied;
  }
  AddHandle(fd, HandleEntry{host.path, true, false});
  handle = fd;
  return 0;
}

std::string DirectoryFailure(const std::string& name) {
  struct stat st {};
  const std::string path = HostPath(name);
  if (os::Stat(path, st) != 0) return SystemReason(errno);
  if (!S_ISDIR(st.st_mode)) return SystemReason(ENOTDIR);
  if (os::AccessAs(path, X_OK) != 0) return SystemReason(errno);
  return "";
}

}  // namespace dos
