// A base file opened read-only (deny none) for the structure checks: its
// size, and whole pieces read at byte offsets. Closed with the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/file_access.h"

namespace support {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // 0 when open, else the file layer's code.
  uint16_t Open(const std::string& name);
  uint32_t size() const { return size_; }
  // Exactly count bytes at offset into out; false when the file holds fewer
  // there or a read fails.
  bool ReadAt(uint32_t offset, uint32_t count, std::vector<uint8_t>& out);

 private:
  BinaryFile file_;
  uint32_t size_ = 0;
};

}  // namespace support
