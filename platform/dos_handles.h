// The table of open handles: each keeps the host path it was opened under
// (the fault hook matches calls on a handle by that name), its access and
// its file position, which reads and writes use and advance.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/dos_file.h"

namespace dos {

struct HandleEntry {
  std::string path;  // host path as opened
  bool readable = false;
  bool writable = false;
  // Kept here rather than in the kernel, so that moving it costs no system
  // call; reads and writes go to it by offset.
  int64_t position = 0;
  // Written or cut since the last sync (see UnlockRegion).
  bool unsynced = false;
  // An unnamed file not linked in yet (path is its directory): closed so,
  // it is gone, and nothing of it needs a sync.
  bool unnamed = false;
  // Whether the file lies on FUSE, asked at its first unlock.
  std::optional<bool> on_fuse = std::nullopt;
};

// The open file behind a handle; nullptr when the handle is not ours.
HandleEntry* FindHandle(Handle handle);
void AddHandle(Handle handle, HandleEntry file);
void RemoveHandle(Handle handle);
void ForEachHandle(const std::function<void(Handle, HandleEntry&)>& visit);

}  // namespace dos
