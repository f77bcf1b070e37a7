// Byte-range locks as open-file-description locks: they belong to the
// handle, not the process, so closing another descriptor of the same file
// keeps them, and two handles in one process conflict as two DOS handles do.
//
// On a FUSE file system shared between machines (GlusterFS), the client
// acknowledges writes before they reach the server (write-behind) while an
// unlock goes there at once: a node on another machine could take the lock
// and read the base header or index as they were before our save, and its
// save would then overwrite ours. Measured there with eight writers on two
// mounts: 3 of 25 600 Squish saves lost, and JAM's active count behind by 3
// or 4 in 3 of 4 runs of 1600 saves. So the unlock of a lock on FUSE first
// syncs every file this process wrote since its last sync (the lock guards
// the base's other files too), as the barrier SyncChanges does. On local file systems every process
// sees the writes at once, and nothing is synced.
#include <fcntl.h>

#include <cerrno>

#include "platform/dos_changes.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_handles.h"
#include "platform/dos_hooks.h"
#include "platform/dos_os.h"

namespace dos {

namespace {

// Whether the file lies on FUSE; asked once per handle.
bool OnFuse(Handle handle, HandleEntry& file) {
  if (!file.on_fuse) file.on_fuse = os::OnFuse(handle);
  return *file.on_fuse;
}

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
  // The lock is released even when a sync fails; the failure is the answer,
  // since what was written may not have reached the server.
  const uint16_t synced = type == F_UNLCK && OnFuse(handle, *file) ? SyncWrittenFiles() : 0;
  if (os::SetOfdLock(handle, type, offset, length) != 0) {
    return DosCodeFromErrno(errno, ErrorContext::kLock);
  }
  return synced;
}

}  // namespace

uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return SetLock(handle, F_WRLCK, offset, length);
}

uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return SetLock(handle, F_UNLCK, offset, length);
}

}  // namespace dos
