// Frames of the data file: frame headers, message headers and text at a
// frame's offset, the two chains, and the cache of free frames for reuse.
#include <algorithm>
#include <cstring>

#include "msgbase/squish/squish_message_base.h"
#include "platform/dos_file.h"
#include "support/binary_file.h"

using support::ReadRecords;
using support::SeekRecord;
using support::WriteRecords;

namespace msgbase {

bool SquishMessageBase::FrameOffsetInBase(int32_t offset) const {
  return offset >= header_length_ &&
         static_cast<int64_t>(offset) + frame_header_size_ <= header_.end_frame;
}

uint16_t SquishMessageBase::ReadFrameHeader(SquishFrameHeader& header, int32_t offset) {
  if (offset < 0) return SetStatus(dos::kReadFault);
  if (SeekRecord(data_, static_cast<uint32_t>(offset)) != 0) return SetStatus(dos::kReadFault);
  uint8_t bytes[kSquishFrameHeaderSize];
  uint16_t got = 0;
  if (uint16_t code = ReadRecords(data_, bytes, kSquishFrameHeaderSize, got); code != 0) {
    return SetStatus(code);
  }
  if (got < kSquishFrameHeaderSize) return SetStatus(dos::kReadFault);
  DecodeSquishFrameHeader(bytes, header);
  return 0;
}

uint16_t SquishMessageBase::ReadFrameChecked(SquishFrameHeader& header, int32_t offset) {
  if (!FrameOffsetInBase(offset)) return SetStatus(kSquishDamaged);
  SquishFrameHeader read;
  uint16_t code = ReadFrameHeader(read, offset);
  if (code != 0) return code;
  return CheckFrame(read, offset, header);
}

uint16_t SquishMessageBase::ReadLastFrame(SquishFrameHeader& last) {
  if (tail_frame_offset_ < 0 || tail_frame_offset_ != header_.last_frame ||
      !FrameOffsetInBase(header_.last_frame)) {
    return ReadFrameChecked(last, header_.last_frame);
  }
  return CheckFrame(tail_frame_, tail_frame_offset_, last);
}

uint16_t SquishMessageBase::CheckFrame(const SquishFrameHeader& read, int32_t offset,
                                       SquishFrameHeader& header) {
  int64_t end = static_cast<int64_t>(offset) + frame_header_size_ + read.frame_length;
  if (read.id != kSquishFrameId || read.frame_length < 0 || end > header_.end_frame) {
    return SetStatus(kSquishDamaged);
  }
  header = read;
  return 0;
}

uint16_t SquishMessageBase::ReadCurrentFrameHeader(int32_t offset) {
  return ReadFrameHeader(frame_, offset);
}

uint16_t SquishMessageBase::WriteFrameHeader(const SquishFrameHeader& header, int32_t offset) {
  if (offset < 0) return SetStatus(dos::kWriteFault);
  // Kept for the undo of a save that fails later.
  if (uint16_t code = SetStatus(undo_.KeepFrame(data_, offset)); code != 0) return code;
  NoteDataWritten();
  if (SeekRecord(data_, static_cast<uint32_t>(offset)) != 0) return SetStatus(dos::kWriteFault);
  uint8_t bytes[kSquishFrameHeaderSize];
  EncodeSquishFrameHeader(header, bytes);
  return SetStatus(WriteRecords(data_, bytes, kSquishFrameHeaderSize));
}

uint16_t SquishMessageBase::WriteCurrentFrameHeader(int32_t offset) {
  return WriteFrameHeader(frame_, offset);
}

uint16_t SquishMessageBase::UnlinkFrame(const SquishFrameHeader& header) {
  return UnlinkFrameAt(header, 0);
}

// Each neighbour is read whole and must carry the frame id before it is
// written back with its link changed. Given the frame's own offset, a
// neighbour must link back to it, or already point past it (a step a stopped
// program did), or the frame is not where the chain says.
uint16_t SquishMessageBase::UnlinkFrameAt(const SquishFrameHeader& header, int32_t offset) {
  SquishFrameHeader prev;
  SquishFrameHeader next;
  bool write_prev = header.prev_frame != 0;
  bool write_next = header.next_frame != 0;
  if (write_prev) {
    uint16_t code = ReadFrameChecked(prev, header.prev_frame);
    if (code != 0) return code;
    if (offset != 0 && prev.next_frame != offset) {
      if (prev.next_frame != header.next_frame) return SetStatus(kSquishDamaged);
      write_prev = false;
    }
  }
  if (write_next) {
    uint16_t code = ReadFrameChecked(next, header.next_frame);
    if (code != 0) return code;
    if (offset != 0 && next.prev_frame != offset) {
      if (next.prev_frame != header.prev_frame) return SetStatus(kSquishDamaged);
      write_next = false;
    }
  }
  if (write_prev) {
    prev.next_frame = header.next_frame;
    uint16_t code = WriteFrameHeader(prev, header.prev_frame);
    if (code != 0) return code;
  }
  if (write_next) {
    next.prev_frame = header.prev_frame;
    uint16_t code = WriteFrameHeader(next, header.next_frame);
    if (code != 0) return code;
  }
  return 0;
}

uint16_t SquishMessageBase::LinkAfterFrame(SquishFrameHeader& header, int32_t prev_offset,
                                           int32_t new_offset) {
  if (prev_offset == 0) return 0;
  SquishFrameHeader prev;
  uint16_t code = ReadFrameChecked(prev, prev_offset);
  if (code != 0) return code;
  prev.next_frame = new_offset;
  header.prev_frame = prev_offset;
  return WriteFrameHeader(prev, prev_offset);
}

uint16_t SquishMessageBase::LoadFreeChain() {
  free_cache_.StartLoad();
  // Every frame must read whole, be free, link back to the frame before it,
  // and the chain must end where the header says; a chain that loops fails
  // the back link where it turns.
  int32_t offset = header_.free_frame;
  int32_t prev = 0;
  bool damaged = (header_.free_frame == 0) != (header_.last_free_frame == 0);
  while (!damaged && !free_cache_.full() && offset != 0) {
    SquishFrameHeader h;
    if (!FrameOffsetInBase(offset)) {
      damaged = true;
      break;
    }
    uint16_t code = ReadFrameHeader(h, offset);
    if (code != 0) {
      // A chain that cannot be read now is not reused, and kept.
      free_cache_.Withdraw();
      return code;
    }
    int64_t end = static_cast<int64_t>(offset) + frame_header_size_ + h.frame_length;
    if (h.id != kSquishFrameId || h.frame_type != kSquishFreeFrame || h.prev_frame != prev ||
        h.frame_length < 0 || end > header_.end_frame ||
        (h.next_frame == 0 && offset != header_.last_free_frame)) {
      damaged = true;
      break;
    }
    free_cache_.Append(offset, h.frame_length);
    prev = offset;
    offset = h.next_frame;
  }
  // A damaged chain (a save stopped half way can leave one) is given up
  // whole: its frames hold no message, and taking one out of it would write
  // into the damage. Saves append until deletes start a new chain.
  if (damaged) {
    free_cache_.Clear();
    dirty_ = dirty_ || header_.free_frame != 0 || header_.last_free_frame != 0;
    header_.free_frame = 0;
    header_.last_free_frame = 0;
  }
  return 0;
}

bool SquishMessageBase::IndexCounts(int32_t offset) const {
  for (int32_t i = 0; i < MessageCount(); ++i) {
    if (index_[i].ofs == offset) return true;
  }
  return false;
}

uint16_t SquishMessageBase::FindFreeFrame(int32_t& length, int32_t& offset) {
  if (!free_cache_.loaded()) LoadFreeChain();
  const int best = free_cache_.BestFit(length);
  // A frame the index still counts (its delete was cut short) holds a
  // message: it is never written over.
  if (best >= 0 && IndexCounts(free_cache_.offset(best))) {
    free_cache_.Empty(best);
    return FindFreeFrame(length, offset);
  }
  if (best < 0) {
    length = 0;
    offset = header_.end_frame;
    return 0;
  }
  int32_t chosen = free_cache_.offset(best);
  free_cache_.Empty(best);
  SquishFrameHeader h;
  uint16_t code = ReadFrameChecked(h, chosen);
  if (code != 0) return code;
  if (h.frame_type != kSquishFreeFrame || h.frame_length <= length) {
    return SetStatus(kSquishDamaged);
  }
  code = UnlinkFrameAt(h, chosen);
  if (code != 0) return code;
  if (h.prev_frame == 0) header_.free_frame = h.next_frame;
  if (h.next_frame == 0) header_.last_free_frame = h.prev_frame;
  dirty_ = true;
  offset = chosen;
  length = h.frame_length;
  return 0;
}

int32_t SquishMessageBase::GetNextFrameOfs() { return frame_.next_frame; }

uint16_t SquishMessageBase::ReadMsgHeaderAt(int32_t frame_offset) {
  if (frame_offset < 0) return SetStatus(dos::kReadFault);
  uint32_t position = static_cast<uint32_t>(frame_offset) + frame_header_size_;
  if (SeekRecord(data_, position) != 0) return SetStatus(dos::kReadFault);
  uint8_t bytes[kSquishMessageHeaderSize];
  uint16_t got = 0;
  if (uint16_t code = ReadRecords(data_, bytes, kSquishMessageHeaderSize, got); code != 0) {
    return SetStatus(code);
  }
  if (got < kSquishMessageHeaderSize) return SetStatus(dos::kReadFault);
  DecodeSquishMessageHeader(bytes, msg_);
  return 0;
}

uint16_t SquishMessageBase::WriteMsgHeaderAt(int32_t frame_offset) {
  if (frame_offset < 0) return SetStatus(dos::kWriteFault);
  uint32_t position = static_cast<uint32_t>(frame_offset) + frame_header_size_;
  NoteDataWritten();
  if (SeekRecord(data_, position) != 0) return SetStatus(dos::kWriteFault);
  uint8_t bytes[kSquishMessageHeaderSize];
  EncodeSquishMessageHeader(msg_, bytes);
  return SetStatus(WriteRecords(data_, bytes, kSquishMessageHeaderSize));
}

uint16_t SquishMessageBase::WriteMsgTextAt(int32_t frame_offset) {
  if (frame_offset < 0) return SetStatus(dos::kWriteFault);
  int32_t count = std::clamp<int32_t>(text_count_, 0, kSquishTextBufferSize);
  if (count == 0) return 0;
  uint32_t position =
      static_cast<uint32_t>(frame_offset) + frame_header_size_ + kSquishMessageHeaderSize;
  NoteDataWritten();
  if (SeekRecord(data_, position) != 0) return SetStatus(dos::kWriteFault);
  return SetStatus(WriteRecords(data_, text_buffer(), static_cast<uint16_t>(count)));
}

uint16_t SquishMessageBase::WriteNewFrameAt(const SquishFrameHeader& frame, int32_t offset) {
  if (frame_header_size_ != kSquishFrameHeaderSize) {
    // A longer frame header leaves a gap the parts are written around.
    uint16_t code = WriteFrameHeader(frame, offset);
    if (code == 0) code = WriteMsgHeaderAt(offset);
    if (code == 0) code = WriteMsgTextAt(offset);
    return code;
  }
  if (offset < 0) return SetStatus(dos::kWriteFault);
  // Kept for the undo of a save that fails later.
  if (uint16_t code = SetStatus(undo_.KeepFrame(data_, offset)); code != 0) return code;
  EncodeSquishFrameHeader(frame, frame_image_);
  EncodeSquishMessageHeader(msg_, frame_image_ + kSquishFrameHeaderSize);
  const int32_t count = std::clamp<int32_t>(text_count_, 0, kSquishTextBufferSize);
  NoteDataWritten();
  if (SeekRecord(data_, static_cast<uint32_t>(offset)) != 0) return SetStatus(dos::kWriteFault);
  return SetStatus(WriteRecords(data_, frame_image_,
                                static_cast<uint16_t>(kFrameTextAt + static_cast<size_t>(count))));
}

// Control information and text go into the buffer; reading starts after the
// control information.
uint16_t SquishMessageBase::ReadMsgTextAt(int32_t frame_offset) {
  text_pending_ = false;
  text_loaded_ = 0;
  text_end_ = false;
  line_flag_ = false;
  // A damaged clen may be any number: no more than the buffer holds counts.
  text_count_ =
      1 + static_cast<int32_t>(std::clamp<int64_t>(frame_.clen, 0, kSquishTextBufferSize));
  if (frame_offset < 0) return SetStatus(dos::kReadFault);
  int64_t body = static_cast<int64_t>(frame_.msg_length) - kSquishMessageHeaderSize;
  int32_t want = static_cast<int32_t>(std::clamp<int64_t>(body, 0, kSquishTextBufferSize));
  uint32_t position =
      static_cast<uint32_t>(frame_offset) + frame_header_size_ + kSquishMessageHeaderSize;
  if (SeekRecord(data_, position) != 0) return SetStatus(dos::kReadFault);
  uint16_t got = 0;
  const uint16_t code =
      want > 0 ? ReadRecords(data_, text_buffer(), static_cast<uint16_t>(want), got) : 0;
  if (code != 0) return SetStatus(code);
  text_loaded_ = got;  // a frame cut short by the end of the file reads as far as it goes
  return 0;
}

void SquishMessageBase::ClearText() {
  text_count_ = 0;
  text_terminated_ = false;
}

}  // namespace msgbase
