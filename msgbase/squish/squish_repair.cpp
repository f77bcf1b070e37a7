// The torn tail a power cut can leave in a Squish base, and its repair.
//
// A save writes its frame, links the last frame to it, then writes the index
// entry and last the base header. Nothing syncs between those writes (the
// caller asks for durability), so after a cut the disk may hold any of them:
// a header counting a message the index lacks, an index entry beyond the
// header's count, an entry whose frame is not there (zeros, a frame that is
// free, a part of a frame), a last frame linked to a frame nothing counts.
// Other mail programs do not sync either. Readers see the messages that
// both the header and the index count, less the entries at the end that
// lead to no whole message; the repair makes the base say exactly that.
#include "msgbase/squish/squish_repair.h"

#include <algorithm>
#include <cstring>

#include "msgbase/squish/squish_message_base.h"
#include "platform/dos_file.h"

namespace msgbase {

uint16_t SquishMessageBase::DataFileBytes(int64_t& bytes) {
  // Sized once under a lock until something is written to the file.
  if (sized_bytes_ < 0) {
    uint32_t size = 0;
    const uint16_t code = dos::FileSize(data_.handle, size);
    if (code != 0) return SetStatus(code);
    sized_bytes_ = size;
  }
  bytes = sized_bytes_;
  return 0;
}

void SquishMessageBase::NoteDataWritten() {
  data_written_ = true;
  sized_bytes_ = -1;
  tail_frame_offset_ = -1;
}

uint16_t SquishMessageBase::JudgeEntry(int32_t entry, int64_t data_bytes, bool& whole,
                                       SquishFrameHeader& frame) {
  whole = false;
  const SquishIndexEntry& e = index_[entry - 1];
  // Numbers ascend; a part of an entry reads as zeros.
  if (e.umsgid <= 0 || (entry > 1 && e.umsgid <= index_[entry - 2].umsgid)) return 0;
  if (e.ofs < header_length_ ||
      int64_t{e.ofs} + frame_header_size_ + kSquishMessageHeaderSize > data_bytes) {
    return 0;
  }
  // The hash is not judged: other programs may keep it otherwise.
  SquishFrameHeader f;
  const uint16_t code = ReadFrameHeader(f, e.ofs);
  if (code != 0) return code;
  if (f.id != kSquishFrameId || f.frame_type != kSquishMessageFrame ||
      f.msg_length < kSquishMessageHeaderSize || f.frame_length < f.msg_length ||
      int64_t{e.ofs} + frame_header_size_ + f.msg_length > data_bytes) {
    return 0;
  }
  whole = true;
  frame = f;
  return 0;
}

int32_t SquishMessageBase::CountedEntries() const {
  if (header_.num_msg <= 0) return 0;
  int32_t n = std::min(header_.num_msg, index_.count());
  // Two equal entries at the end are what a delete stopped between writing
  // the index and the header leaves (the last entry moved down, its old
  // place not yet cut off): one message, counted once.
  while (n >= 2 && index_[n - 1].ofs == index_[n - 2].ofs &&
         index_[n - 1].umsgid == index_[n - 2].umsgid) {
    --n;
  }
  return n;
}

uint16_t SquishMessageBase::FindWholeTail(int64_t data_bytes, int32_t& whole_entries,
                                          SquishFrameHeader& last) {
  whole_entries = CountedEntries();
  while (whole_entries > 0) {
    bool whole = false;
    const uint16_t code = JudgeEntry(whole_entries, data_bytes, whole, last);
    // What cannot be read now is never taken for torn.
    if (code != 0) return code;
    if (whole) break;
    --whole_entries;
  }
  return 0;
}

void SquishMessageBase::JudgeTornTail() {
  readable_ = -1;
  if (!data_open_ || !index_.has_table()) return;
  // Not under a lock: another node may write meanwhile.
  sized_bytes_ = -1;
  int64_t data_bytes = 0;
  int32_t whole_entries = 0;
  SquishFrameHeader last;
  // A read that failed leaves every counted entry to the reads, which say so.
  if (DataFileBytes(data_bytes) == 0 && FindWholeTail(data_bytes, whole_entries, last) == 0) {
    readable_ = whole_entries;
  }
  sized_bytes_ = -1;
}

uint16_t SquishMessageBase::PlanTornTailRepair(SquishTailRepair& plan, SquishFrameHeader& last) {
  plan = SquishTailRepair{};
  if (!index_.has_table()) return SetStatus(kSquishNoIndexTable);
  if (header_.num_msg < 0 || header_.end_frame < header_length_) return SetStatus(kSquishDamaged);
  int64_t data_bytes = 0;
  uint16_t code = DataFileBytes(data_bytes);
  if (code != 0) return code;
  int32_t keep = 0;
  code = FindWholeTail(data_bytes, keep, last);
  if (code != 0) return code;
  SquishBaseHeader& h = plan.header;
  h = header_;
  h.num_msg = keep;
  h.high_msg = keep;
  h.begin_frame = keep > 0 ? index_[0].ofs : 0;
  h.last_frame = keep > 0 ? index_[keep - 1].ofs : 0;
  // An end beyond the file is a header that arrived without its frame:
  // nothing is appended past the bytes that are there.
  if (h.end_frame > data_bytes) h.end_frame = static_cast<int32_t>(data_bytes);
  plan.kept = keep;
  // The last frame linked to a frame nothing counts (a save cut short):
  // the chain ends at it again.
  plan.link_cut = keep > 0 && last.next_frame != 0;
  uint8_t before[kSquishBaseHeaderSize];
  uint8_t after[kSquishBaseHeaderSize];
  EncodeSquishBaseHeader(header_, before);
  EncodeSquishBaseHeader(h, after);
  // Entries beyond those kept, or a part of one, are cut off at the unlock.
  plan.torn =
      plan.link_cut || std::memcmp(before, after, sizeof before) != 0 || index_.count() > keep ||
      (index_.file_bytes() >= 0 && index_.file_bytes() != int64_t{keep} * kSquishIndexEntrySize);
  return 0;
}

uint16_t SquishMessageBase::RepairTornTailLocked(bool& repaired) {
  repaired = false;
  tail_frame_offset_ = -1;
  readable_ = -1;
  if (reread_code_ != 0) return reread_code_;
  SquishTailRepair plan;
  SquishFrameHeader last;
  uint16_t code = PlanTornTailRepair(plan, last);
  if (code != 0) return code;
  if (plan.link_cut) {
    last.next_frame = 0;
    code = WriteFrameHeader(last, plan.header.last_frame);
    if (code != 0) return code;
  }
  repaired = plan.torn;
  header_ = plan.header;
  if (repaired) dirty_ = true;  // the unlock writes the header and cuts the index
  if (plan.kept > 0) {
    tail_frame_ = last;
    tail_frame_offset_ = plan.header.last_frame;
  }
  return 0;
}

uint16_t SquishMessageBase::JudgeTornTailRepair(SquishTailRepair& would) {
  // Not under a lock: the data file is sized afresh before and after.
  sized_bytes_ = -1;
  SquishFrameHeader last;
  const uint16_t code = PlanTornTailRepair(would, last);
  sized_bytes_ = -1;
  return code;
}

uint16_t SquishMessageBase::RepairTornTail(bool& repaired) {
  repaired = false;
  const bool was_locked = locked_;
  if (!was_locked) LockBase();
  if (!locked_) return SetStatus(kSquishLockFailed);
  uint16_t code = RepairTornTailLocked(repaired);
  tail_repaired_ = code == 0;
  if (!was_locked) {
    const uint16_t flushed = FlushAndUnlock();
    if (code == 0) code = flushed;
  }
  return code;
}

uint16_t RepairSquishTornTail(const std::string& base_path, bool& repaired) {
  repaired = false;
  std::unique_ptr<SquishMessageBase> base = SquishMessageBase::Make();
  if (!base) return kSquishNoIndexTable;
  base->SetBasePath(base_path);
  uint16_t code = base->OpenBase();
  if (code == 0) code = base->RepairTornTail(repaired);
  base->CloseBase();
  return code;
}

uint16_t JudgeSquishTornTail(const std::string& base_path, SquishTailRepair& would) {
  would = SquishTailRepair{};
  std::unique_ptr<SquishMessageBase> base = SquishMessageBase::Make();
  if (!base) return kSquishNoIndexTable;
  base->SetBasePath(base_path);
  uint16_t code = base->OpenBase();
  if (code == 0) code = base->JudgeTornTailRepair(would);
  base->CloseBase();
  return code;
}

}  // namespace msgbase
