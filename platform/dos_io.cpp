// Reading, writing, moving and sizing open files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_handles.h"
#include "platform/dos_hooks.h"
#include "platform/dos_os.h"

namespace dos {

namespace {

constexpr int64_t kLargestPosition = 0xFFFFFFFFll;

// The size of the open file now (another program may have changed it); -1
// with errno set when it cannot be had. A seek to the end asks for less than
// fstat and answers the same; it moves only the kernel's offset, which reads
// and writes at the handle's own position never use. A pipe, which has no
// end to seek to, is asked with fstat.
int64_t SizeNow(Handle handle) {
  off_t end = os::Seek(handle, 0, SEEK_END);
  if (end >= 0) return end;
  if (errno != ESPIPE) return -1;
  struct stat st {};
  if (os::Fstat(handle, st) != 0) return -1;
  return st.st_size;
}

}  // namespace

uint16_t ReadFile(Handle handle, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  HandleEntry* file = FindHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  if (!file->readable) return kAccessDenied;
  uint16_t code = 0;
  if (FaultFires(FileCall::kRead, file->path, code)) return code;
  if (count == 0) return 0;
  // One read: on a regular file fewer bytes than asked means the end of
  // the file, and asking again would only cost a call.
  ssize_t n = os::ReadAt(handle, buffer, count, static_cast<off_t>(file->position));
  // A pipe or terminal has no offsets: it is read in order, as before.
  if (n < 0 && errno == ESPIPE) n = os::Read(handle, buffer, count);
  if (n < 0) return DosCodeFromErrno(errno, ErrorContext::kRead);
  got = static_cast<uint32_t>(n);
  file->position += n;
  return 0;
}

uint16_t WriteFile(Handle handle, const void* buffer, uint32_t count) {
  HandleEntry* file = FindHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  if (!file->writable) return kAccessDenied;
  uint16_t code = 0;
  if (FaultFires(FileCall::kWrite, file->path, code)) return code;
  file->unsynced = true;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  uint32_t left = count;
  while (left > 0) {
    ssize_t n = os::WriteAt(handle, bytes, left, static_cast<off_t>(file->position));
    if (n < 0 && errno == ESPIPE) n = os::Write(handle, bytes, left);
    if (n < 0) return DosCodeFromErrno(errno, ErrorContext::kWrite);
    if (n == 0) return kWriteFault;  // nothing taken: the disk is full
    file->position += n;
    bytes += n;
    left -= static_cast<uint32_t>(n);
  }
  return 0;
}

uint16_t SeekFile(Handle handle, int64_t offset, Origin origin, uint32_t& position) {
  HandleEntry* file = FindHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  uint16_t code = 0;
  if (FaultFires(FileCall::kSeek, file->path, code)) return code;
  // The position is ours, so only a seek from the end asks the kernel: for
  // the size now, which another program may have grown since.
  int64_t from = 0;
  if (origin == Origin::kCurrent) {
    from = file->position;
  } else if (origin == Origin::kEnd) {
    from = SizeNow(handle);
    if (from < 0) return DosCodeFromErrno(errno, ErrorContext::kSeek);
  }
  int64_t at = 0;
  // Outside 0..0xFFFFFFFF the position stays where it was.
  if (__builtin_add_overflow(from, offset, &at) || at < 0 || at > kLargestPosition) {
    return kSeekError;
  }
  file->position = at;
  position = static_cast<uint32_t>(at);
  return 0;
}

uint16_t FileSize(Handle handle, uint32_t& size) {
  size = 0;
  if (FindHandle(handle) == nullptr) return kInvalidHandle;
  const int64_t now = SizeNow(handle);
  if (now < 0) return DosCodeFromErrno(errno, ErrorContext::kRead);
  size = now > kLargestPosition ? 0xFFFFFFFFu : static_cast<uint32_t>(now);
  return 0;
}

uint16_t TruncateFile(Handle handle, uint32_t size) {
  HandleEntry* file = FindHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  if (!file->writable) return kAccessDenied;
  uint16_t code = 0;
  if (FaultFires(FileCall::kTruncate, file->path, code)) return code;
  file->unsynced = true;
  if (os::Truncate(handle, static_cast<off_t>(size)) != 0) {
    return DosCodeFromErrno(errno, ErrorContext::kWrite);
  }
  return 0;
}

}  // namespace dos
