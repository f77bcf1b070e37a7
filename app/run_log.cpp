#include "app/run_log.h"

#include "platform/clock.h"
#include "platform/dos_file.h"
#include "support/file_access.h"

namespace app {

namespace {
// The byte the runs of all nodes lock while they append a line: far beyond
// any log, so that it never keeps a reader from the text.
constexpr uint32_t kAppendLockOffset = 0x7FFFFFFE;
constexpr char kDelete = 127;
}  // namespace

std::string LogLineText(const std::string& line) {
  std::string text;
  text.reserve(line.size());
  for (char ch : line) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 32) {
      text += '^';
      text += static_cast<char>('@' + byte);
    } else if (ch == kDelete) {
      text += "^?";
    } else {
      text += ch;
    }
  }
  return text;
}

RunLog::~RunLog() {
  // Closing at the end of a stopped run: what was written is on disk already.
  (void)Close();
}

uint16_t RunLog::OpenExisting(const std::string& name) {
  uint16_t code = dos::OpenFile(name, dos::kOpenWrite, handle_);
  if (code != 0) {
    handle_ = dos::kNoHandle;
    return code;
  }
  uint32_t position = 0;
  code = dos::SeekFile(handle_, 0, dos::Origin::kEnd, position);
  if (code == 0) return 0;
  (void)dos::CloseFile(handle_);  // the seek failure is the one to report
  handle_ = dos::kNoHandle;
  return code;
}

uint16_t RunLog::Open(const std::string& name) {
  name_ = name;
  write_failed_ = false;
  uint16_t code = OpenExisting(name);
  if (code == 0) return 0;
  // Only a log that is not there is created: making an existing one empty
  // because it could not be opened just now would throw its history away.
  uint16_t create = dos::CreateNewFile(name, handle_);
  if (create == 0) return 0;
  handle_ = dos::kNoHandle;
  // Another node's run created it between our open and our create (both
  // started on a fresh installation): theirs is the log.
  if (code == dos::kFileNotFound && create == dos::kAccessDenied && OpenExisting(name) == 0) {
    return 0;
  }
  return code == dos::kFileNotFound ? create : code;
}

uint16_t RunLog::WriteLine(const std::string& line) {
  if (handle_ == dos::kNoHandle) return dos::kFileNotOpen;
  std::string bytes = LogLineText(line) + "\r\n";
  // Other nodes append to the same log at the same time: each line goes at
  // the end as it is then, under a lock all runs take, or lines would land
  // on each other's. A lock that cannot be had (no locking on the file's
  // system) does not keep the line from the log.
  uint16_t locked = dos::LockRegion(handle_, kAppendLockOffset, 1);
  for (int attempt = 1; locked == dos::kLockViolation && attempt < support::FileRetryCount;
       ++attempt) {
    dos::DelayMs(1);
    locked = dos::LockRegion(handle_, kAppendLockOffset, 1);
  }
  uint32_t position = 0;
  uint16_t code = dos::SeekFile(handle_, 0, dos::Origin::kEnd, position);
  if (code == 0) code = dos::WriteFile(handle_, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (locked == 0) (void)dos::UnlockRegion(handle_, kAppendLockOffset, 1);  // closing frees it too
  if (code != 0) write_failed_ = true;
  return code;
}

uint16_t RunLog::WriteHeader(const std::string& version, const std::string& date,
                             const std::string& time) {
  if (uint16_t code = WriteLine(""); code != 0) return code;
  if (uint16_t code =
          WriteLine("--- Created by Ravenquill " + version + " on " + date + " " + time);
      code != 0) {
    return code;
  }
  return WriteLine("");
}

uint16_t RunLog::Sync() { return handle_ == dos::kNoHandle ? 0 : dos::SyncFile(handle_); }

uint16_t RunLog::Close() {
  if (handle_ == dos::kNoHandle) return 0;
  uint16_t code = dos::CloseFile(handle_);
  handle_ = dos::kNoHandle;
  return code;
}

}  // namespace app
