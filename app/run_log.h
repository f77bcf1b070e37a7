// RVQUIL.LOG: a DOS text file (CR LF line ends) that is only ever appended
// to, never shortened: a header per posting run and one line per status line.
// Each line goes to the file as it is written, so a run that stops still
// leaves every line before the stop. Lines carry bytes from outside (a
// caller's name, RVQUIL.DAT): control bytes go in as ^@ .. ^_ and ^?, so
// that no text can end a line early or drive the terminal of whoever reads
// the log.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

namespace app {

// The text as it goes into the log: bytes 0 to 31 as '^' and '@' .. '_',
// 127 as "^?"; every other byte as it is (CP437 stays CP437).
std::string LogLineText(const std::string& line);

class RunLog {
 public:
  RunLog() = default;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  ~RunLog();  // closes a log still open

  // Opens the existing log for appending, or creates it when it does not
  // exist; an existing log that cannot be opened is never replaced by an
  // empty one. 0 or the DOS code.
  uint16_t Open(const std::string& name);
  // The line (LogLineText) and CR LF, at the end of the log as other nodes'
  // runs have left it; 0 or the DOS code of the failed write.
  uint16_t WriteLine(const std::string& line);
  // The empty line, "--- Created by Ravenquill <version> on <date> <time>"
  // and another empty line.
  uint16_t WriteHeader(const std::string& version, const std::string& date,
                       const std::string& time);
  // Makes the lines written so far durable (the log's data only); 0 or the
  // DOS code.
  uint16_t Sync();
  uint16_t Close();

  bool is_open() const { return handle_ != dos::kNoHandle; }
  // A write failed since Open: the log is what stops the run, and nothing
  // more should be tried on it.
  bool write_failed() const { return write_failed_; }
  const std::string& name() const { return name_; }

 private:
  // Opens an existing log and moves to its end.
  uint16_t OpenExisting(const std::string& name);

  dos::Handle handle_ = dos::kNoHandle;
  std::string name_;
  bool write_failed_ = false;
};

}  // namespace app
