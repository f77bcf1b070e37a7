#include "compose/report_reader.h"

#include "platform/dos_plain_file.h"

namespace compose {

namespace {
constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
}  // namespace

ReportReader::~ReportReader() { Close(); }

void ReportReader::Reset() {
  Close();
  filled_ = next_ = 0;
  at_end_ = false;
  error_ = 0;
}

uint16_t ReportReader::Open(const std::string& name) {
  Reset();
  return dos::OpenFile(name, dos::kOpenRead, handle_);
}

uint16_t ReportReader::OpenPlain(const std::string& name) {
  Reset();
  return dos::OpenPlainFile(name, handle_);
}

void ReportReader::Close() {
  if (handle_ == dos::kNoHandle) return;
  // A report is only read here: a failing close cannot lose anything.
  (void)dos::CloseFile(handle_);
  handle_ = dos::kNoHandle;
}

bool ReportReader::Peek(uint8_t& byte) {
  if (next_ == filled_) {
    if (at_end_ || error_ != 0 || handle_ == dos::kNoHandle) return false;
    uint32_t got = 0;
    error_ = dos::ReadFile(handle_, buffer_, sizeof buffer_, got);
    if (error_ != 0) return false;
    filled_ = got;
    next_ = 0;
    if (got == 0) {
      at_end_ = true;
      return false;
    }
  }
  byte = buffer_[next_];
  if (byte == kCtrlZ) {
    at_end_ = true;  // nothing behind a Ctrl-Z belongs to the file
    filled_ = next_;
    return false;
  }
  return true;
}

uint16_t ReportReader::ReadLine(std::string& line, bool& got) {
  line.clear();
  got = false;
  uint8_t byte = 0;
  if (!Peek(byte)) return error_;
  got = true;
  while (Peek(byte)) {
    // A full line goes on as the next one, unless its end comes now.
    if (line.size() == kMaxReportLine && byte != kCr && byte != kLf) return 0;
    ++next_;
    if (byte == kCr) {
      if (Peek(byte) && byte == kLf) ++next_;
      return error_;
    }
    if (byte == kLf) return 0;
    line.push_back(static_cast<char>(byte));
  }
  return error_;
}

}  // namespace compose
