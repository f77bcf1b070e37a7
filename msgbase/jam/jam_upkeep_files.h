// The files of a JAM base as fix and link hold them: open, the base header
// read, and for writing, the base lock taken (byte 0 of the header file, as
// every writer of the base takes it) and the base header read again under
// it. Closing gives the lock back.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/base_repair.h"
#include "msgbase/jam/jam_records.h"
#include "msgbase/jam/jam_repair.h"
#include "support/binary_file.h"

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
  BinaryFile header_file_;
  BinaryFile text_file_;
  BinaryFile index_file_;
  bool locked_ = false;
  uint8_t base_header_bytes_[kJamBaseHeaderSize] = {};
  JamBaseHeader base_header_;
};
