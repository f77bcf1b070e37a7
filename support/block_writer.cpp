/*
 * Gathers output in one buffer and writes it out in blocks. Write and CopyFrom flush a full buffer
 * only when more bytes follow, so the caller must end with Flush to get the last block into the
 * file. position_ counts buffered bytes too, so the buffer begins at position_ - used_: after
 * 70000 bytes, 4465 wait at 65535.
 */
#include "support/block_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace support {

BlockWriter::BlockWriter(BinaryFile& file)
    : file_(file), buffer_(new (std::nothrow) uint8_t[kBlockSize]) {}

uint16_t BlockWriter::Flush() {
  if (used_ == 0) return 0;
  // At its place, whatever else moved the file's position meanwhile (a
  // patch of bytes written before).
  const uint16_t code =
      WriteRecordsAt(file_, position_ - used_, buffer_.get(), static_cast<uint16_t>(used_));
  used_ = 0;
  return code;
}

uint16_t BlockWriter::Write(const void* bytes, uint32_t count) {
  const auto* from = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    if (used_ == kBlockSize) {
      if (const uint16_t code = Flush(); code != 0) return code;
    }
    const uint32_t piece = std::min(count, kBlockSize - used_);
    std::memcpy(buffer_.get() + used_, from, piece);
    used_ += piece;
    position_ += piece;
    from += piece;
    count -= piece;
  }
  return 0;
}

// The offset is in bytes only if from has record size 1, since SeekRecord multiplies by it.
uint16_t BlockWriter::CopyFrom(BinaryFile& from, uint32_t offset, uint32_t count) {
  while (count > 0) {
    if (used_ == kBlockSize) {
      if (const uint16_t code = Flush(); code != 0) return code;
    }
    const uint32_t piece = std::min(count, kBlockSize - used_);
    uint16_t got = 0;
    const uint16_t code =
        ReadRecordsAt(from, offset, buffer_.get() + used_, static_cast<uint16_t>(piece), got);
    if (code != 0) return code;
    // A short read answers 0, so got alone tells.
    if (got != piece) return dos::kReadFault;
    used_ += piece;
    position_ += piece;
    offset += piece;
    count -= piece;
  }
  return 0;
}

}  // namespace support
