// Byte-range locks as open-file-description locks: they belong to the
// handle, not the process, so closing another descriptor of the same file
// keeps them, and two handles in one process conflict as two DOS handles do.
#include <fcntl.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_handles.h"
#include "platform/dos_hooks.h"
#include "platform/dos_os.h"

namespace dos {

namespace {

uint16_t SetLock(Handle handle, short type, uint32_t offset, uint32_t length) {
  HandleEntry* file = FindHandle(handle);
  if (file == nullptr) return kInvalidHandle;
  // A write lock needs a descriptor open for writing.
  if (type == F_WRLCK && !file->writable) return kAccessDenied;
  uint16_t code = 0;
  if (FaultFires(FileCall::kLock, file->path, code)) return code;
  // Length 0 would mean "to the end of the file and beyond" to the kernel;
  // a DOS caller asking for no bytes gets none.
  if (length == 0) return 0;
  if (os::SetOfdLock(handle, type, offset, length) != 0) {
    return DosCodeFromErrno(errno, ErrorContext::kLock);
  }
  return 0;
}

}  // namespace

uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return SetLock(handle, F_WRLCK, offset, length);
}

uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return SetLock(handle, F_UNLCK, offset, length);
}

}  // namespace dos
