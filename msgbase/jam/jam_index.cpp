// The index window of a JAM base and the seeking operations built on it.
// Message numbers are 32-bit; the arithmetic on them is done in 64 bits so
// that base numbers read from a damaged file cannot overflow it.
#include <algorithm>
#include <limits>

#include "msgbase/jam/jam_message_base.h"
#include "support/binary_file.h"

namespace msgbase {

namespace {

constexpr int64_t kNumberMax = std::numeric_limits<int32_t>::max() - 1;
constexpr int64_t kNumberMin = std::numeric_limits<int32_t>::min() + 1;
// Entries a window reaches back before the one asked, so that a walk
// backward finds them held.
constexpr int64_t kIndexLookBack = 30;

// Kept one short of the 32-bit limits, so that a step of one always fits.
int32_t ClampNumber(int64_t number) {
  return static_cast<int32_t>(std::clamp(number, kNumberMin, kNumberMax));
}

}  // namespace

uint16_t JamMessageBase::LeadsToHeader(const JamIndexEntry& entry, JamMsgHeader& header,
                                       bool& whole) {
  whole = false;
  if (entry.IsEmpty() || entry.header_offset < kJamBaseHeaderSize) return 0;
  uint8_t fixed[kJamMsgHeaderSize];
  uint16_t got = 0;
  uint16_t code =
      support::ReadRecordsAt(header_file_, entry.header_offset, fixed, kJamMsgHeaderSize, got);
  if (code != 0 || got < kJamMsgHeaderSize || !HasJamSignature(fixed)) return code;
  DecodeJamMsgHeader(fixed, header);
  // Its text must be there too: a cut can keep the header of a save and
  // lose its text, whose place the next save's text would then take.
  uint32_t text_bytes = 0;
  code = support::FileBytes(text_file_, text_bytes);
  whole = code == 0 && uint64_t{header.text_offset} + header.text_len <= text_bytes;
  return code;
}

bool JamMessageBase::IsMessageAt(int32_t number, const JamIndexEntry& entry) {
  if (entry.IsEmpty()) return false;
  // Only the last entry can be the torn tail of an interrupted save; damage
  // further in is stood on, and reading it says so.
  if (number != GetHighestNumber()) return true;
  JamMsgHeader header;
  bool whole = false;
  // An entry whose header cannot be read now is stood on too: the read of
  // its header answers the failure.
  return LeadsToHeader(entry, header, whole) != 0 || whole;
}

void JamMessageBase::DropIndexWindow() {
  index_start_ = kNoIndexWindow;
  index_count_ = 0;
}

uint16_t JamMessageBase::FetchIndexEntry(int64_t number, JamIndexEntry& entry) {
  entry = JamIndexEntry{};
  int64_t position = number - BaseNumber();
  if (position < 0) return 0;  // below the base: no entry
  if (position < index_start_ || position >= index_start_ + index_count_) {
    int64_t start = std::max<int64_t>(position - kIndexLookBack, 0);
    if (start > std::numeric_limits<uint32_t>::max()) return 0;
    uint16_t got = 0;
    uint16_t code = support::ReadRecordsAt(index_file_, static_cast<uint32_t>(start),
                                           index_buffer_.get(), kJamIndexWindow, got);
    if (code != 0) {
      DropIndexWindow();
      return code;
    }
    index_start_ = start;
    index_count_ = got;
  }
  // Past the end of the index file there is nothing to find.
  if (position >= index_start_ + index_count_) return 0;
  DecodeJamIndexEntry(index_buffer_.get() + (position - index_start_) * kJamIndexEntrySize, entry);
  return 0;
}

int32_t JamMessageBase::GetHighestNumber() {
  uint32_t bytes = 0;
  // Without a readable index file the base counts as empty.
  if (support::FileBytes(index_file_, bytes) != 0) bytes = 0;
  return ClampNumber(BaseNumber() + bytes / kJamIndexEntrySize - 1);
}

bool JamMessageBase::PositionValid() {
  return current_ >= BaseNumber() && current_ <= GetHighestNumber();
}

void JamMessageBase::SetPosition(int32_t number) { current_ = number; }

void JamMessageBase::SeekFrom(int32_t number) {
  current_ = ClampNumber(std::max<int64_t>(static_cast<int64_t>(number) - 1, BaseNumber() - 1));
  SeekNextMsg();
}

void JamMessageBase::SeekNextMsg() {
  int32_t highest = GetHighestNumber();
  status_ = 0;
  JamIndexEntry entry;
  if (current_ <= highest) ++current_;
  uint16_t code = FetchIndexEntry(current_, entry);
  if (code != 0) status_ = code;
  // An entry that leads to no header is no message: a deleted one, or the
  // torn tail of a save a power cut interrupted.
  while (current_ <= highest && !IsMessageAt(current_, entry)) {
    ++current_;
    code = FetchIndexEntry(current_, entry);
    if (code != 0 && status_ == 0) status_ = code;
  }
}

void JamMessageBase::SeekPrevMsg() {
  int64_t base = BaseNumber();
  status_ = 0;
  JamIndexEntry entry;
  if (current_ >= base) --current_;
  uint16_t code = FetchIndexEntry(current_, entry);
  if (code != 0) status_ = code;
  while (current_ >= base && !IsMessageAt(current_, entry)) {
    --current_;
    code = FetchIndexEntry(current_, entry);
    if (code != 0 && status_ == 0) status_ = code;
  }
}

}  // namespace msgbase
