// The files of a JAM base as fix and link hold them: open, the base header
// read, and for writing, the base lock taken (byte 0 of the header file, as
// every writer of the base takes it) and the base header read again under
// it. Closing gives the lock back.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/base_repair.h"
#include "msgbase/jam/jam_records.h"
#include "support/binary_file.h"

namespace msgbase {

// The three files of an open base, open with a record size of 1 (fix and
// link count bytes).
struct JamBaseFiles {
  support::BinaryFile& header;
  support::BinaryFile& text;
  support::BinaryFile& index;
};

// Whether an index entry leads to a whole message: not empty, its header
// offset past the base header, a header signature there, its fixed part and
// subfields inside the header file and its text inside the text file. The
// fixed part is decoded into header when there is one. 0, or the code of a
// read that failed (whole then says nothing).
uint16_t JamEntryLeadsToMessage(JamBaseFiles files, const JamIndexEntry& entry,
                                JamMsgHeader& header, bool& whole);

class JamUpkeepFiles {
 public:
  JamUpkeepFiles() = default;
  ~JamUpkeepFiles();
  JamUpkeepFiles(const JamUpkeepFiles&) = delete;
  JamUpkeepFiles& operator=(const JamUpkeepFiles&) = delete;

  // Read-only with report.dry_run, else for writing under the lock. False
  // with the reason in report (refused, or lock_failed) when the files
  // cannot be opened, the lock cannot be had within its retries, or the
  // base header is not one.
  bool Open(const std::string& base_path, RepairReport& report);
  JamBaseFiles files() { return {header_file_, text_file_, index_file_}; }
  JamBaseHeader& base_header() { return base_header_; }
  // The base header's fields written over offset 0, its reserved bytes as
  // read.
  uint16_t WriteBaseHeader();
  // Gives the lock back and closes the files; the first failing code.
  uint16_t Close();

 private:
  // Open without the check for a swap made while waiting for the lock.
  bool OpenOnce(const std::string& base_path, RepairReport& report);
  // Times Open opens the base again after a swap before it gives up.
  static constexpr int kReopenLimit = 3;
  support::BinaryFile header_file_;
  support::BinaryFile text_file_;
  support::BinaryFile index_file_;
  bool locked_ = false;
  uint8_t base_header_bytes_[kJamBaseHeaderSize] = {};
  JamBaseHeader base_header_;
};

}  // namespace msgbase
