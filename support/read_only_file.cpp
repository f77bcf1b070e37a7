/*
 * Reads exact pieces of a file that other programs may have open too. Open must succeed first,
 * since the size it records bounds every ReadAt.
 */
#include "support/read_only_file.h"

#include <algorithm>

#include "platform/dos_file.h"

ReadOnlyFile::~ReadOnlyFile() {
  (void)CloseBinaryFile(file_);  // opened read-only: a failed close loses nothing
}

uint16_t ReadOnlyFile::Open(const std::string& name) {
  if (!AssignFileName(file_, name)) return LastFileError;
  FileOpenMode = kOpenReadOnlyDenyNone;
  if (!OpenFileRetry(file_, 1)) return LastFileError;
  return dos::FileSize(file_.handle, size_);
}

bool ReadOnlyFile::ReadAt(uint32_t offset, uint32_t count, std::vector<uint8_t>& out) {
  out.clear();
  // Subtracting avoids a sum that could wrap: with size_ 100 and offset 60, a count of 41 exceeds
  // the 40 left and is refused.
  if (offset > size_ || count > size_ - offset) return false;
  out.resize(count);
  uint32_t done = 0;
  while (done < count) {
    const uint16_t piece = static_cast<uint16_t>(std::min<uint32_t>(count - done, 0x8000));
    uint16_t got = 0;
    if (!SeekFile(file_, offset + done) || !ReadBlockRetry(file_, out.data() + done, piece, got) ||
        got != piece) {
      out.clear();
      return false;
    }
    done += piece;
  }
  return true;
}
