#include "app/run_log.h"

namespace {
constexpr uint16_t kFileNotFound = 2;
}  // namespace

RunLog::~RunLog() {
  // Closing at the end of a stopped run: what was written is on disk already.
  (void)Close();
}

uint16_t RunLog::Open(const std::string& name) {
  name_ = name;
  uint16_t code = dos::OpenFile(name, dos::kOpenWrite, handle_);
  if (code == 0) {
    uint32_t position = 0;
    code = dos::SeekFile(handle_, 0, dos::Origin::kEnd, position);
    if (code == 0) return 0;
    (void)dos::CloseFile(handle_);  // the seek failure is the one to report
    handle_ = dos::kNoHandle;
    return code;
  }
  // Only a log that is not there is created: making an existing one empty
  // because it could not be opened just now would throw its history away.
  uint16_t create = dos::CreateNewFile(name, handle_);
  if (create == 0) return 0;
  handle_ = dos::kNoHandle;
  return code == kFileNotFound ? create : code;
}

uint16_t RunLog::WriteLine(const std::string& line) {
  if (handle_ == dos::kNoHandle) return 103;  // file not open
  std::string bytes = line + "\r\n";
  return dos::WriteFile(handle_, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

uint16_t RunLog::WriteHeader(const std::string& version, const std::string& date,
                             const std::string& time) {
  if (uint16_t code = WriteLine(""); code != 0) return code;
  if (uint16_t code = WriteLine("--- Created by Ravenquill " + version + " on " + date + " " + time);
      code != 0) {
    return code;
  }
  return WriteLine("");
}

uint16_t RunLog::Close() {
  if (handle_ == dos::kNoHandle) return 0;
  uint16_t code = dos::CloseFile(handle_);
  handle_ = dos::kNoHandle;
  return code;
}
