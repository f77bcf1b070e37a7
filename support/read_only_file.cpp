/*
 * Keeps the size found when the file was opened and checks every read against it, then fetches the
 * bytes in pieces that fit the 16-bit count of the record call. Open comes first: before it size_
 * is 0, so only an empty read at offset 0 succeeds.
 */
#include "support/read_only_file.h"

#include <algorithm>

namespace support {

ReadOnlyFile::~ReadOnlyFile() {
  (void)CloseBinaryFile(file_);  // opened read-only: a failed close loses nothing
}

uint16_t ReadOnlyFile::Open(const std::string& name) {
  const uint16_t code = OpenRecordFile(file_, name, kOpenReadOnlyDenyNone, 1);
  return code != 0 ? code : FileBytes(file_, size_);
}

bool ReadOnlyFile::ReadAt(uint32_t offset, uint32_t count, std::vector<uint8_t>& out) {
  out.clear();
  // The subtraction cannot wrap after the first test, while offset + count could: 0xFFFFFFF0 +
  // 0x20 would come out as 0x10 and pass.
  if (offset > size_ || count > size_ - offset) return false;
  out.resize(count);
  uint32_t done = 0;
  while (done < count) {
    // A count of 0x14000 is read as 0x8000, 0x8000 and 0x4000.
    const uint16_t piece = static_cast<uint16_t>(std::min<uint32_t>(count - done, 0x8000));
    uint16_t got = 0;
    if (ReadRecordsAt(file_, offset + done, out.data() + done, piece, got) != 0 || got != piece) {
      out.clear();
      return false;
    }
    done += piece;
  }
  return true;
}

}  // namespace support
