// Last-read records of a JAM base (.JLR), looked up by user key. The file is
// opened for each question and closed again; no lock is taken.
#include <memory>
#include <new>

#include "msgbase/jam/jam_message_base.h"
#include "support/binary_file.h"

using support::BinaryFile;

namespace msgbase {

namespace {

constexpr uint16_t kRecordsPerBlock = 100;
constexpr size_t kBlockBytes = size_t{kRecordsPerBlock} * kJamLastReadSize;

// The record of the key: the last match in the first block of 100 records
// that has one. record is -1 when there is none.
uint16_t FindLastRead(BinaryFile& file, uint32_t key, int64_t& record, JamLastRead& found) {
  record = -1;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlockBytes]);
  if (!block) return kJamNoBlock;
  uint32_t start = 0;
  while (true) {
    uint16_t got = 0;
    uint16_t code = support::ReadRecordsAt(file, start, block.get(), kRecordsPerBlock, got);
    if (code != 0) return code;
    for (uint16_t i = 0; i < got; ++i) {
      JamLastRead candidate;
      DecodeJamLastRead(block.get() + size_t{i} * kJamLastReadSize, candidate);
      if (candidate.user_id == key) {
        record = start + i;
        found = candidate;
      }
    }
    if (record >= 0 || got < kRecordsPerBlock) return 0;
    start += got;
  }
}

}  // namespace

int32_t JamMessageBase::GetLastReadFor(int32_t user_key) {
  BinaryFile file;
  int32_t result = 0;
  status_ = support::OpenRecordFile(file, FileName(kJamLastReadExt),
                                    support::kOpenReadWriteDenyNone, kJamLastReadSize);
  if (status_ == 0) {
    int64_t record = -1;
    JamLastRead found;
    status_ = FindLastRead(file, static_cast<uint32_t>(user_key), record, found);
    if (status_ == 0 && record >= 0) result = static_cast<int32_t>(found.high_read_msg);
  }
  // The close's code counts only when nothing failed before it.
  uint16_t closed = support::CloseBinaryFile(file);
  if (status_ == 0) status_ = closed;
  return result;
}

void JamMessageBase::SetLastReadFor(int32_t user_key, int32_t number) {
  BinaryFile file;
  status_ = support::OpenRecordFile(file, FileName(kJamLastReadExt),
                                    support::kOpenReadWriteDenyNone, kJamLastReadSize);
  int64_t record = -1;
  JamLastRead entry;
  if (status_ == 0) status_ = FindLastRead(file, static_cast<uint32_t>(user_key), record, entry);
  if (status_ == 0 && record < 0) {
    uint32_t bytes = 0;
    status_ = support::FileBytes(file, bytes);
    // A torn record at the end is no record; the new one takes its place.
    record = bytes / kJamLastReadSize;
    entry = JamLastRead{};
    entry.user_crc = static_cast<uint32_t>(user_key);
    entry.user_id = static_cast<uint32_t>(user_key);
  }
  if (status_ == 0) {
    entry.last_read_msg = static_cast<uint32_t>(number);
    entry.high_read_msg = static_cast<uint32_t>(number);
    uint8_t raw[kJamLastReadSize];
    EncodeJamLastRead(entry, raw);
    status_ = support::WriteRecordsAt(file, static_cast<uint32_t>(record), raw, 1);
  }
  uint16_t closed = support::CloseBinaryFile(file);
  if (status_ == 0) status_ = closed;
}

}  // namespace msgbase
