/*
 * Keeps what a save is about to overwrite, so that the save can be taken back. Begin takes the
 * base header and index count; index entries and frame headers are copied before their first
 * change. PutBack writes the frame headers to the data file and restores header and index in
 * memory. ok_ drops when memory or frame slots run out, as the undo would then be incomplete.
 */
#include "msgbase/squish/squish_save_undo.h"

#include <algorithm>
#include <new>

#include "platform/dos_file.h"
#include "support/binary_file.h"

namespace msgbase {

void SquishSaveUndo::Begin(const SquishBaseHeader& header, const SquishIndexTable& index,
                           bool copies_fresh) {
  count_ = 0;
  file_end_ = -1;
  header_ = header;
  index_count_ = index.count();
  index_kept_ = false;
  ok_ = copies_fresh && index.has_table() && index.count() >= 0;
  on_ = ok_;
}

void SquishSaveUndo::KeepIndexBefore(const SquishIndexTable& index, int32_t i) {
  // With 3 entries at Begin, a change at i = 3 only appends and needs no copy, while i = 1 copies
  // all three.
  if (!on_ || !ok_ || index_kept_ || i >= index_count_) return;
  const auto entries = static_cast<uint32_t>(index_count_);
  // The copy's memory serves the next save too when it is large enough.
  if (!index_ || allocated_ < entries) {
    allocated_ = 0;
    const uint32_t room = std::max<uint32_t>(index.capacity(), entries > 0 ? entries : 1);
    index_.reset(new (std::nothrow) SquishIndexEntry[room]);
    if (!index_) {
      ok_ = false;
      return;
    }
    allocated_ = room;
  }
  std::copy_n(index.data(), entries, index_.get());
  index_kept_ = true;
}

// The first end noted stands; later ones could include frames this save appended.
void SquishSaveUndo::NoteFileEnd(int64_t end) {
  if (on_ && file_end_ < 0) file_end_ = end;
}

bool SquishSaveUndo::WantsFrame(int32_t offset) {
  if (!on_ || !ok_) return false;
  for (int i = 0; i < count_; ++i) {
    if (frames_[i].offset == offset) return false;  // the first state counts
  }
  // Tested after the search, so a frame already kept never fails for want of a slot.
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

uint16_t SquishSaveUndo::KeepFrame(support::BinaryFile& data, int32_t offset) {
  if (!WantsFrame(offset)) return 0;
  if (offset >= 0 && file_end_ >= 0 && offset >= file_end_) {
    // Appended past the end the file had: there was no header to put back.
    frames_[count_].offset = offset;
    // The slot is still used up, so a later call does not take the newly written header for the
    // old one.
    frames_[count_].existed = false;
    ++count_;
    return 0;
  }
  // A header that cannot be read now is a data file in trouble.
  if (offset < 0 || support::SeekRecord(data, static_cast<uint32_t>(offset)) != 0) {
    return dos::kWriteFault;
  }
  SavedFrameHeader& saved = frames_[count_];
  uint16_t got = 0;
  if (uint16_t code = support::ReadRecords(data, saved.bytes, kSquishFrameHeaderSize, got);
      code != 0) {
    return code;
  }
  saved.offset = offset;
  // A short read, say 10 of 28 bytes, means no whole header stood there, and PutBack skips it.
  saved.existed = got == kSquishFrameHeaderSize;
  ++count_;
  return 0;
}

uint16_t SquishSaveUndo::PutBack(support::BinaryFile& data, SquishBaseHeader& header,
                                 SquishIndexTable& index) {
  on_ = false;
  ok_ = false;
  uint16_t code = 0;
  // Stops at the first failed write, yet header and index below are restored regardless.
  for (int i = count_ - 1; i >= 0 && code == 0; --i) {
    const SavedFrameHeader& saved = frames_[i];
    if (!saved.existed) continue;
    code = support::SeekRecord(data, static_cast<uint32_t>(saved.offset)) != 0
               ? dos::kWriteFault
               : support::WriteRecords(data, saved.bytes, kSquishFrameHeaderSize);
  }
  header = header_;
  if (index_kept_) {
    index.Restore(index_.get(), index_count_);
  } else {
    index.set_count(index_count_);  // the entries below it never changed
  }
  return code;
}

}  // namespace msgbase
