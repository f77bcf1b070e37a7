// Byte-range locks as open-file-description locks: they belong to the
// handle, not the process, so closing another descriptor of the same file
// keeps them, and two handles in one process conflict as two DOS handles do.
//
// On a FUSE file system shared between machines (GlusterFS), the client
// acknowledges writes before they reach the server (write-behind) while an
// unlock goes there at once: a node on another machine could take the lock
// and read the base header or index as they were before our save, and its
// save would then overwrite ours. Measured there: 3 of 25 600 saves lost
// with eight writers on two mounts (Squish). So an unlock first syncs every
// file this process wrote on FUSE since its last sync (the lock guards the
// base's other files too); on local file systems every process sees the
// writes at once and nothing is synced.
#include <fcntl.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_handles.h"
#include "platform/dos_hooks.h"
#include "platform/dos_os.h"

namespace dos {

namespace {

// Syncs the FUSE files written since their last sync; the code of the
// first failure, 0 when all went well.
uint16_t SyncWrittenFuseFiles() {
  uint16_t code = 0;
  ForEachHandle([&](Handle handle, HandleEntry& file) {
    if (!file.sync_before_unlock || !file.unsynced) return;
    if (os::SyncData(handle) != 0 && code == 0) {
      code = DosCodeFromErrno(errno, ErrorContext::kWrite);
    }
    file.unsynced = false;
  });
  return code;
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
  const uint16_t synced = type == F_UNLCK ? SyncWrittenFuseFiles() : 0;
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
