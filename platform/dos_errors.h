// The one translation of errno into the DOS codes the callers see.
#pragma once

#include <cstdint>

namespace dos {

// What kind of call failed: it decides the code of an EIO and of an errno
// that has no DOS meaning of its own.
enum class ErrorContext {
  kPath,   // lookups, open, create, delete, rename, directories
  kRead,   // reading a file
  kWrite,  // writing, truncating, closing (a close reports delayed write errors)
  kSeek,   // moving the file position
  kLock,   // locking and unlocking byte ranges
};

// dirs_found says whether every directory on the way to the name exists;
// it turns ENOENT into 2 (file not found) or 3 (path not found).
uint16_t DosCodeFromErrno(int error, ErrorContext context, bool dirs_found = true);

}  // namespace dos
