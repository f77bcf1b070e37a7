#include "app/node_lock.h"

#include "platform/dos_file.h"

namespace app {

namespace {
constexpr int32_t kFirstNodeByte = 32768;
}  // namespace

NodeLockAnswer NodeLock::Take(const std::string& lock_name, int16_t node) {
  Release();
  if (!support::AssignFileName(file_, lock_name)) return NodeLockAnswer::kNoLockFile;
  // Read/write: a lock needs a handle open for writing.
  support::FileOpenMode = support::kOpenReadWriteDenyNone;
  if (!support::OpenFileRetry(file_, 1)) {
    // Two first runs may both make it; the file is empty, so the second
    // making it anew changes nothing.
    if (support::LastFileError != dos::kFileNotFound || !support::CreateFileRetry(file_, 1)) {
      return NodeLockAnswer::kNoLockFile;
    }
  }
  offset_ = static_cast<uint32_t>(kFirstNodeByte + node);
  uint16_t code = support::LockRangeRetry(file_, offset_, 1);
  if (code == 0) {
    held_ = true;
    return NodeLockAnswer::kHeld;
  }
  // Nothing held: the file goes again.
  (void)support::CloseBinaryFile(file_);
  return code == dos::kLockViolation ? NodeLockAnswer::kBusy : NodeLockAnswer::kNoLocks;
}

void NodeLock::Release() {
  // Closing the handle frees its lock as well; the unlock is only the
  // polite first step, and neither answer leaves anything to undo.
  if (held_) (void)support::UnlockRange(file_, offset_, 1);
  held_ = false;
  (void)support::CloseBinaryFile(file_);
}

}  // namespace app
