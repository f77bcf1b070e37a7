// The table of open handles: each keeps the host path it was opened under
// (the fault hook matches calls on a handle by that name) and its access.
#pragma once

#include <string>

#include "platform/dos_file.h"

namespace dos {

struct HandleEntry {
  std::string path;       // host path as opened
  bool readable = false;
  bool writable = false;
};

// The open file behind a handle; nullptr when the handle is not ours.
HandleEntry* FindHandle(Handle handle);
void AddHandle(Handle handle, HandleEntry file);
void RemoveHandle(Handle handle);

}  // namespace dos
