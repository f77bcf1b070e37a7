// The files of a Squish base as fix and link hold them: open, the base
// header and the index read, and for writing the base lock taken (byte 0 of
// the .SQD, as every writer of the base takes it) before they are read.
// Frames are read at their offsets and checked to fit the data file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/base_repair.h"
#include "msgbase/squish/squish_records.h"
#include "support/binary_file.h"

namespace msgbase {

struct SquishFrame {
  SquishFrameHeader header;
  SquishMessageHeader message;  // for a message frame
};

class SquishUpkeepFiles {
 public:
  SquishUpkeepFiles() = default;
  ~SquishUpkeepFiles();
  SquishUpkeepFiles(const SquishUpkeepFiles&) = delete;
  SquishUpkeepFiles& operator=(const SquishUpkeepFiles&) = delete;

  // Read-only with report.dry_run, else under the lock. False with the
  // reason in report (refused, or lock_failed).
  bool Open(const std::string& base_path, RepairReport& report);

  SquishBaseHeader header;
  std::vector<SquishIndexEntry> index;
  uint16_t header_length() const { return len_; }
  uint16_t frame_header_size() const { return sz_; }
  uint32_t data_size() const { return data_size_; }
  support::BinaryFile& data() { return data_; }

  // The frame at ofs when it is one of type (a whole header, the body
  // inside end_frame; for a message frame a msg_length that fits it and its
  // message header); false otherwise. code: a read that failed.
  bool ReadFrame(int32_t ofs, uint16_t type, SquishFrame& frame, uint16_t& code);
  // The control information of a message frame and the start of its text
  // (where this system keeps its kludge lines), at most limit bytes.
  uint16_t ReadKludgeArea(int32_t ofs, const SquishFrame& frame, uint32_t limit, std::string& text);
  // The next and prev links of the frame header at ofs.
  uint16_t WriteLinks(int32_t ofs, int32_t next, int32_t prev);
  // replyto and replies[] of the message header of the frame at ofs, and
  // nothing else of it.
  uint16_t WriteReplyLinks(int32_t ofs, const SquishMessageHeader& message);
  uint16_t WriteIndex(size_t first, size_t count);
  uint16_t CutIndex(size_t entries);
  uint16_t WriteBaseHeader();
  uint16_t Close();

 private:
  // Open without the check for a swap made while waiting for the lock.
  bool OpenOnce(const std::string& base_path, RepairReport& report);
  // Times Open opens the base again after a swap before it gives up.
  static constexpr int kReopenLimit = 3;
  support::BinaryFile data_;
  support::BinaryFile index_file_;
  bool locked_ = false;
  uint16_t len_ = kSquishBaseHeaderSize;
  uint16_t sz_ = kSquishFrameHeaderSize;
  uint32_t data_size_ = 0;
};

}  // namespace msgbase
