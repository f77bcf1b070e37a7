/*
 * Wraps seeks, reads, writes and truncation of a BinaryFile so that each answers 0 or an error
 * code. The positioned forms seek first and then use the plain ones, and a failed seek ends the
 * step before any data moves.
 */
#include "msgbase/jam/jam_file_steps.h"

#include "platform/dos_file.h"

namespace {

uint16_t SeekRecord(BinaryFile& file, uint32_t position) {
  if (!file.open) return dos::kFileNotOpen;
  uint32_t reached = 0;
  // Widened before multiplying, so the byte offset cannot wrap at 32 bits: record 3 of 8-byte
  // records starts at byte 24.
  return dos::SeekFile(file.handle, static_cast<int64_t>(position) * file.record_size,
                       dos::Origin::kStart, reached);
}

// The code of a failed file-layer step; never 0, so that a failure is never
// taken for success.
uint16_t FailureCode(uint16_t fallback) { return LastFileError != 0 ? LastFileError : fallback; }

}  // namespace

uint16_t OpenRecordFile(BinaryFile& file, const std::string& name, uint16_t record_size) {
  if (!AssignFileName(file, name)) return FailureCode(dos::kNameNotBound);
  // The mode is a shared setting, so it is set right before the open and stays in force
  // afterwards.
  FileOpenMode = kOpenReadWriteDenyNone;
  return OpenFileRetry(file, record_size) ? 0 : FailureCode(dos::kFileNotFound);
}

uint16_t ReadRecords(BinaryFile& file, void* buffer, uint16_t count, uint16_t& got) {
  return ReadBlockRetry(file, buffer, count, got) ? 0 : FailureCode(dos::kReadFault);
}

uint16_t WriteRecords(BinaryFile& file, const void* buffer, uint16_t count) {
  return WriteBlockRetry(file, buffer, count) ? 0 : FailureCode(dos::kWriteFault);
}

uint16_t ReadRecordsAt(BinaryFile& file, uint32_t position, void* buffer, uint16_t count,
                       uint16_t& got) {
  // Cleared first, so that a failed seek doesn't leave an old count in the caller's variable.
  got = 0;
  uint16_t code = SeekRecord(file, position);
  if (code != 0) return code;
  return ReadRecords(file, buffer, count, got);
}

uint16_t WriteRecordsAt(BinaryFile& file, uint32_t position, const void* buffer, uint16_t count) {
  uint16_t code = SeekRecord(file, position);
  if (code != 0) return code;
  return WriteRecords(file, buffer, count);
}

uint16_t FileBytes(BinaryFile& file, uint32_t& bytes) {
  bytes = 0;
  if (!file.open) return dos::kFileNotOpen;
  return dos::FileSize(file.handle, bytes);
}

uint16_t SeekToEnd(BinaryFile& file, uint32_t& bytes) {
  bytes = 0;
  if (!file.open) return dos::kFileNotOpen;
  return dos::SeekFile(file.handle, 0, dos::Origin::kEnd, bytes);
}

// The length is in bytes whatever the record size, so a size answered by SeekToEnd can be passed
// back unchanged.
uint16_t TruncateBytes(BinaryFile& file, uint32_t bytes) {
  if (!file.open) return dos::kFileNotOpen;
  return dos::TruncateFile(file.handle, bytes);
}
