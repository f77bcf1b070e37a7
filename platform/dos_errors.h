// The one translation of errno into the DOS codes the callers see, and the
// one place that keeps the system's reason of the last failure, so that a
// line for the sysop can say why beside the code the callers act on.
#pragma once

#include <cstdint>
#include <string>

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
// it turns ENOENT into 2 (file not found) or 3 (path not found). A nonzero
// errno is kept as the last failure (per thread) with the code it became.
uint16_t DosCodeFromErrno(int error, ErrorContext context, bool dirs_found = true);

// The system's text of an errno ("Permission denied").
std::string SystemReason(int error);

// The last failure: forgotten before a step whose failure a line will
// explain, asked after that step failed. A refusal the file layer makes by
// itself (a FIFO where a plain file must be) is noted with its own text.
void ForgetFailure();
void NoteFailure(const std::string& reason);
// Why a step that answered code failed: the system's reason of the last
// failure kept since ForgetFailure ("No space left on device" for a 101
// from ENOSPC; also when a layer above turned it into a code of its own,
// as a base's 1001 for a compose file it could not make), or, when the
// system reported none, the text of the code itself ("Access denied" for
// 5, "error 1002" for a code that is no DOS code).
std::string FailureReason(uint16_t code);
// The same for a step that answers no code; empty when nothing was kept.
std::string LastFailureReason();

}  // namespace dos
