#include "msgbase/squish/squish_save_undo.h"

#include <algorithm>
#include <new>

#include "platform/dos_file.h"

void SquishSaveUndo::Begin(const SquishBaseHeader& header, const SquishIndexTable& index,
                           bool copies_fresh) {
  count_ = 0;
  header_ = header;
  index_count_ = index.count();
  ok_ = false;
  on_ = false;
  if (!copies_fresh || !index.has_table() || index.count() < 0) return;
  const uint32_t entries = static_cast<uint32_t>(index.count());
  // The copy's memory serves the next save too when it is large enough.
  if (!index_ || allocated_ < entries) {
    allocated_ = 0;
    const uint32_t room = std::max<uint32_t>(index.allocated(), entries > 0 ? entries : 1);
    index_.reset(new (std::nothrow) SquishIndexEntry[room]);
    if (!index_) return;
    allocated_ = room;
  }
  std::copy_n(index.data(), entries, index_.get());
  ok_ = true;
  on_ = true;
}

bool SquishSaveUndo::WantsFrame(int32_t offset) {
  if (!on_ || !ok_) return false;
  for (int i = 0; i < count_; ++i) {
    if (frames_[i].offset == offset) return false;  // the first state counts
  }
  if (count_ == kFrames) {
    ok_ = false;
    return false;
  }
  return true;
}

void SquishSaveUndo::NoteFrame(int32_t offset, const SquishFrameHeader& header) {
  if (offset < 0 || !WantsFrame(offset)) return;
  SavedFrameHeader& saved = frames_[count_];
  EncodeSquishFrameHeader(header, saved.bytes);  // the 28 bytes as read
  saved.offset = offset;
  saved.existed = true;
  ++count_;
}

uint16_t SquishSaveUndo::KeepFrame(BinaryFile& data, int32_t offset) {
  if (!WantsFrame(offset)) return 0;
  // A header that cannot be read now is a data file in trouble.
  if (offset < 0 || !SeekFile(data, static_cast<uint32_t>(offset))) return dos::kWriteFault;
  SavedFrameHeader& saved = frames_[count_];
  uint16_t got = 0;
  if (!ReadBlockRetry(data, saved.bytes, kSquishFrameHeaderSize, got)) {
    return LastFileError != 0 ? LastFileError : dos::kReadFault;
  }
  saved.offset = offset;
  saved.existed = got == kSquishFrameHeaderSize;
  ++count_;
  return 0;
}

uint16_t SquishSaveUndo::PutBack(BinaryFile& data, SquishBaseHeader& header,
                                 SquishIndexTable& index) {
  on_ = false;
  ok_ = false;
  uint16_t code = 0;
  for (int i = count_ - 1; i >= 0 && code == 0; --i) {
    const SavedFrameHeader& saved = frames_[i];
    if (!saved.existed) continue;
    if (!SeekFile(data, static_cast<uint32_t>(saved.offset)) ||
        !WriteBlockRetry(data, saved.bytes, kSquishFrameHeaderSize)) {
      code = LastFileError != 0 ? LastFileError : dos::kWriteFault;
    }
  }
  header = header_;
  index.Restore(index_.get(), index_count_);
  return code;
}
