/*
 * Turns an errno into a DOS code in three steps: lock conflicts first, then errnos with a code of
 * their own, then a fallback by the kind of call that failed.
 */
#include "platform/dos_errors.h"

#include <cerrno>

#include "platform/dos_file.h"

namespace dos {

uint16_t DosCodeFromErrno(int error, ErrorContext context, bool dirs_found) {
  // Has to precede the switch, where EACCES means access denied whatever the context.
  if (context == ErrorContext::kLock && (error == EAGAIN || error == EACCES)) {
    return kLockViolation;  // another holder has the bytes
  }
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      if (context == ErrorContext::kPath) return dirs_found ? kFileNotFound : kPathNotFound;
      // Outside path calls ENOENT falls through to the context: a read gives kReadFault.
      break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:     // a create-new or rename target, a directory made twice
    case ENOTEMPTY:  // a directory that still holds files
    case EBUSY:
    case ETXTBSY:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case EXDEV:
      return kNotSameDevice;
    case ENOLCK:
      return kSharingBufferExceeded;
    case EIO:
      // A seek counts as reading here and does not give kSeekError; path and lock calls get
      // kWriteFault.
      return context == ErrorContext::kRead || context == ErrorContext::kSeek ? kReadFault
                                                                              : kWriteFault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kWriteFault;
    default:
      break;
  }
  switch (context) {
    case ErrorContext::kRead:
      return kReadFault;
    case ErrorContext::kWrite:
      return kWriteFault;
    case ErrorContext::kSeek:
      return kSeekError;
    case ErrorContext::kPath:
    case ErrorContext::kLock:
      break;
  }
  // Path and lock calls end here with any errno not named above.
  return kAccessDenied;
}

}  // namespace dos
