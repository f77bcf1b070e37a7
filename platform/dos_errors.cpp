/*
 * Maps an errno to a 16-bit code and remembers, for each thread, one text saying why the last
 * failure happened. DosCodeFromErrno gets the code from Translate and, when it is not 0, stores
 * the reason through NoteFailure; FailureReason and LastFailureReason read it back. A later
 * success does not clear that text, so ForgetFailure has to run before the step to be explained,
 * or an older failure may be reported for it.
 */
#include "platform/dos_errors.h"

#include <cerrno>
#include <cstring>

#include "platform/dos_file.h"

namespace dos {

namespace {

struct Failure {
  // Tells a noted reason from none: an empty text passed to NoteFailure still counts as kept, and
  // FailureReason then answers it instead of the code's text.
  bool kept = false;
  std::string reason;
};

Failure& Last() {
  thread_local Failure last;
  return last;
}

// What DOS calls the code, for a failure no errno explains.
std::string CodeText(uint16_t code) {
  switch (code) {
    case kFileNotFound:
      return "File not found";
    case kPathNotFound:
      return "Path not found";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kAccessDenied:
      return "Access denied";
    case kInvalidHandle:
      return "Invalid handle";
    case kInvalidAccess:
      return "Invalid access code";
    case kNotSameDevice:
      return "Not the same device";
    case kNoMoreFiles:
      return "No more files";
    case kSeekError:
      return "Seek error";
    case kLockViolation:
      return "Lock violation";
    case kSharingBufferExceeded:
      return "Sharing buffer exceeded";
    case kReadFault:
      return "Read fault";
    case kWriteFault:
      return "Write fault";
    case kNameNotBound:
      return "Name not bound";
    case kFileNotOpen:
      return "File not open";
    default:
      return "error " + std::to_string(code);
  }
}

uint16_t Translate(int error, ErrorContext context, bool dirs_found) {
  // Has to come before the switch, which would turn EACCES into 5: under kLock it gives 33, under
  // kPath 5.
  if (context == ErrorContext::kLock && (error == EAGAIN || error == EACCES)) {
    return kLockViolation;  // another holder has the bytes
  }
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      // Outside kPath dirs_found means nothing, so ENOENT falls to the second switch: 100 under
      // kRead, 101 under kWrite.
      if (context == ErrorContext::kPath) return dirs_found ? kFileNotFound : kPathNotFound;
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
      return context == ErrorContext::kRead || context == ErrorContext::kSeek ? kReadFault
                                                                              : kWriteFault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kWriteFault;
    default:
      break;
  }
  // Decides for an errno with no code of its own: EINVAL gives 100 for a read, 25 for a seek and 5
  // for a path.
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
  return kAccessDenied;
}

}  // namespace

uint16_t DosCodeFromErrno(int error, ErrorContext context, bool dirs_found) {
  const uint16_t code = Translate(error, context, dirs_found);
  if (code != 0) {
    // A lock held by another says more in DOS's words than as EAGAIN.
    NoteFailure(code == kLockViolation ? CodeText(code) : SystemReason(error));
  }
  return code;
}

std::string SystemReason(int error) {
  // English whatever the locale: the log's other lines are.
  const char* text = strerrordesc_np(error);
  // The library answers null for a number it does not know.
  return text != nullptr ? text : "error " + std::to_string(error);
}

void ForgetFailure() { Last() = Failure{}; }

void NoteFailure(const std::string& reason) { Last() = Failure{true, reason}; }

// The code is not matched against the kept reason: after a noted lock violation, asking about 5
// still answers "Lock violation".
std::string FailureReason(uint16_t code) { return Last().kept ? Last().reason : CodeText(code); }

std::string LastFailureReason() { return Last().reason; }

}  // namespace dos
