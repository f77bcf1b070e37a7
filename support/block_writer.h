// Writing a new file front to back through one 64 KiB buffer, and copying a
// range of another file into it in pieces of that size: what the rewrites
// of pack and purge do, so that their memory does not grow with the texts.
#pragma once

#include <cstdint>
#include <memory>

#include "support/binary_file.h"

namespace support {

class BlockWriter {
 public:
  static constexpr uint32_t kBlockSize = 65535;

  // The file open for writing, empty, record size 1. Bytes written before
  // the last Flush may be patched in the file meanwhile.
  explicit BlockWriter(BinaryFile& file);
  // False when the buffer could not be had; such a writer must not be used.
  bool ok() const { return buffer_ != nullptr; }
  // Where the next byte goes.
  uint32_t position() const { return position_; }
  uint16_t Write(const void* bytes, uint32_t count);
  // count bytes of from at offset; 100 when the file holds fewer there.
  uint16_t CopyFrom(BinaryFile& from, uint32_t offset, uint32_t count);
  uint16_t Flush();

 private:
  BinaryFile& file_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t used_ = 0;
  uint32_t position_ = 0;
};

}  // namespace support
