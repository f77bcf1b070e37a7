// Composing and saving Squish messages: the header fields, the text buffer,
// frame reuse, the index entry, deleting and the max_msg purge.
//
// A save writes the new frame whole before anything points at it: first the
// frame (header, message header, text), then the link from the previous last
// frame, then (at unlock) the index and last the base header. A program
// stopped at any point leaves every message the base header counts whole.
#include <algorithm>
#include <cstring>
#include <utility>

#include "msgbase/squish/squish_message_base.h"
#include "platform/dos_file.h"
#include "support/date_time.h"
#include "support/text.h"
#include "support/timestamp.h"

namespace msgbase {

namespace {

// Characters pos..pos+count-1 (from 1) of the text, as far as it has them.
std::string Piece(const std::string& text, size_t pos, size_t count) {
  if (pos < 1 || pos > text.size()) return std::string();
  return text.substr(pos - 1, count);
}

uint16_t PieceNumber(const std::string& text, size_t pos, size_t count) {
  // Two digits, the usual case, read as TextToLong reads them.
  if (count == 2 && pos >= 1 && pos + 1 <= text.size()) {
    const char high = text[pos - 1];
    const char low = text[pos];
    if (high >= '0' && high <= '9' && low >= '0' && low <= '9') {
      return static_cast<uint16_t>((high - '0') * 10 + (low - '0'));
    }
  }
  return static_cast<uint16_t>(support::TextToLong(Piece(text, pos, count)));
}

void SetFixed(const std::string& text, uint8_t* field, size_t field_size, uint8_t size) {
  std::memset(field, 0, field_size);
  support::TextToFixed(text, size, field);
}

}  // namespace

void SquishMessageBase::BeginNewMessage() {
  msg_ = SquishMessageHeader();
  frame_ = SquishFrameHeader();
  text_count_ = 0;
  text_loaded_ = 0;
  text_pending_ = false;
  header_ok_ = false;
  text_terminated_ = false;
  // One clock reading for both, so the date and the time belong together.
  support::PackedDateTime now = support::CurrentPackedTime();
  date_text_ = support::PackedDateText(now);
  time_text_ = support::PackedTimeText(now).substr(0, 5);
}

void SquishMessageBase::SetSenderName(const std::string& name) {
  SetFixed(name, msg_.from, sizeof msg_.from, 35);
}

void SquishMessageBase::SetRecipientName(const std::string& name) {
  SetFixed(name, msg_.to, sizeof msg_.to, 35);
}

void SquishMessageBase::SetSubjectText(const std::string& subject) {
  SetFixed(subject, msg_.subj, sizeof msg_.subj, 72);
}

void SquishMessageBase::SetDateText(const std::string& date) { date_text_ = date.substr(0, 8); }
void SquishMessageBase::SetTimeText(const std::string& time) { time_text_ = time.substr(0, 8); }
void SquishMessageBase::SetOrigAddress(const support::FidoAddress& address) { msg_.orig = address; }
void SquishMessageBase::SetDestAddress(const support::FidoAddress& address) { msg_.dest = address; }
void SquishMessageBase::SetReplyToNum(int32_t number) { msg_.replyto = number; }
void SquishMessageBase::SetFirstReplyNum(int32_t number) { msg_.replies[0] = number; }

void SquishMessageBase::SetAttrBits(bool set, uint32_t mask) {
  if (set) {
    msg_.attr |= mask;
  } else {
    msg_.attr &= ~mask;
  }
}

void SquishMessageBase::SetLocalFlag(bool on) { SetAttrBits(on, kSquishAttrLocal); }
void SquishMessageBase::SetHoldFlag(bool on) { SetAttrBits(on, kSquishAttrHold); }
void SquishMessageBase::SetReceivedFlag(bool on) { SetAttrBits(on, kSquishAttrReceived); }
void SquishMessageBase::SetPrivateFlag(bool on) { SetAttrBits(on, kSquishAttrPrivate); }
void SquishMessageBase::SetCrashFlag(bool on) { SetAttrBits(on, kSquishAttrCrash); }
void SquishMessageBase::SetDirectFlag(bool) {}  // the format has no such bit
void SquishMessageBase::SetKillSentFlag(bool on) { SetAttrBits(on, kSquishAttrKillSent); }
void SquishMessageBase::SetSentFlag(bool on) { SetAttrBits(on, kSquishAttrSent); }
void SquishMessageBase::SetFileAttachFlag(bool on) { SetAttrBits(on, kSquishAttrFileAttach); }
void SquishMessageBase::SetReceiptReqFlag(bool on) { SetAttrBits(on, kSquishAttrReceiptReq); }
void SquishMessageBase::SetAuditReqFlag(bool on) { SetAttrBits(on, kSquishAttrAuditReq); }
void SquishMessageBase::SetIsReceiptFlag(bool on) { SetAttrBits(on, kSquishAttrIsReceipt); }
void SquishMessageBase::SetFileReqFlag(bool on) { SetAttrBits(on, kSquishAttrFileReq); }
// The stored bit says "scanned": unscanned is its absence.
void SquishMessageBase::SetUnscannedFlag(bool on) { SetAttrBits(!on, kSquishAttrScanned); }
void SquishMessageBase::SetMailKind(uint16_t) {}

void SquishMessageBase::PutChar(char ch) {
  if (text_count_ < 0) text_count_ = 0;
  text_terminated_ = false;
  if (text_count_ >= kSquishTextBufferSize) return;  // a full buffer drops the rest
  text_buffer()[text_count_] = static_cast<uint8_t>(ch);
  ++text_count_;
}

// What PutChar does for each character, in one copy: the part that fits
// the buffer is kept, the rest dropped.
void SquishMessageBase::PutText(const std::string& text) {
  if (text.empty()) return;
  if (text_count_ < 0) text_count_ = 0;
  text_terminated_ = false;
  const int32_t room = kSquishTextBufferSize - text_count_;
  if (room <= 0) return;  // a full buffer drops the rest
  const size_t n = std::min(static_cast<size_t>(room), text.size());
  std::memcpy(text_buffer() + text_count_, text.data(), n);
  text_count_ += static_cast<int32_t>(n);
}

void SquishMessageBase::PutLine(const std::string& text) {
  PutText(text);
  PutChar(kTextCr);
}

uint32_t SquishMessageBase::HashName(const std::string& name) { return SquishHashName(name); }

uint16_t SquishMessageBase::SaveMessage() {
  // One NUL ends the text, also when a save that did not get the lock is
  // tried again.
  if (!text_terminated_) PutChar('\0');
  text_terminated_ = true;
  support::DateTimeRec written;
  uint16_t year = PieceNumber(date_text_, 7, 2);
  written.year = static_cast<uint16_t>(year + (year <= 79 ? 2000 : 1900));
  written.month = PieceNumber(date_text_, 1, 2);
  written.day = PieceNumber(date_text_, 4, 2);
  written.hour = PieceNumber(time_text_, 1, 2);
  written.minute = PieceNumber(time_text_, 4, 2);
  written.second = 0;
  std::string ftsc =
      support::FormatDateTime(written, "DD NNN YY  ") + Piece(time_text_, 1, 5) + ":00";
  msg_.date_written = SquishStampFromPacked(support::PackDateTime(written));
  msg_.date_arrived = SquishStampFromPacked(support::CurrentPackedTime());
  SetFixed(ftsc, msg_.ftsc_date, sizeof msg_.ftsc_date, 20);

  bool was_locked = locked_;
  if (!was_locked) LockBase();
  if (!locked_) return kSquishLockFailed;         // nothing written, nothing to unlock
  if (was_locked) return StoreComposedMessage();  // the caller's unlock writes it back
  // Under its own lock a save is whole or not there: when any step fails,
  // the frame headers it changed and the header and index go back to what
  // the lock found, so the chains, the index and the counters still agree
  // for every reader and checker, and the answer is the failure.
  undo_.Begin(header_, index_, reread_code_ == 0);
  uint16_t result = StoreComposedMessage();
  if (result == 0) result = Flush();
  if (result != 0) Undo();
  undo_.Stop();
  // Not undone when only the release fails: the message stays as written.
  return ReleaseLock(result);
}

// What must hold before a save or delete writes anything: header and index
// as just re-read under the lock, an index that holds every message the
// header counts, and chain ends that lie inside the data file.
//
// The index is written before the header, so a program stopped between the
// two leaves a newer index beside an older header. The fields the index
// decides are taken from it (they agree in a sound base): the chain ends
// are the frames of the first and last entry, uid lies above every number,
// and nothing is appended below the end of the data file, where a frame the
// older header does not know may already stand.
uint16_t SquishMessageBase::CheckBeforeWriting() {
  if (!index_.has_table()) return SetStatus(kSquishNoIndexTable);
  if (reread_code_ != 0) return reread_code_;
  // What a save cut short left at the end goes first, once under a lock:
  // later saves under it write onto a sound tail.
  if (!tail_repaired_) {
    bool repaired = false;
    uint16_t code = RepairTornTailLocked(repaired);
    if (code != 0) return code;
    tail_repaired_ = true;
  }
  SquishBaseHeader h = header_;  // taken over only when every test passes
  if (h.num_msg < 0 || h.num_msg > index_.count()) return SetStatus(kSquishDamaged);
  h.num_msg = MessageCount();
  h.high_msg = h.num_msg;
  if (h.end_frame < header_length_) return SetStatus(kSquishDamaged);
  if (h.num_msg == 0) {
    h.begin_frame = 0;
    h.last_frame = 0;
  } else {
    h.begin_frame = index_[0].ofs;
    h.last_frame = index_[h.num_msg - 1].ofs;
  }
  int32_t highest = GetHighestUmsgid();
  if (highest == 0x7FFFFFFF || h.uid == 0x7FFFFFFF) return SetStatus(kSquishDamaged);
  h.uid = std::max({h.uid, highest + 1, 1});
  int64_t size = 0;
  uint16_t code = DataFileBytes(size);
  if (code != 0) return code;
  undo_.NoteFileEnd(size);
  // An end beyond the file is no end any of our saves leaves: appending there
  // would make a file of any size.
  if (size > 0x7FFFFFFF || size < h.end_frame) {
    return SetStatus(kSquishDamaged);
  }
  if (static_cast<int32_t>(size) > h.end_frame) h.end_frame = static_cast<int32_t>(size);
  std::swap(h, header_);  // FrameOffsetInBase reads the new end
  bool ends_ok = header_.num_msg == 0 ||
                 (FrameOffsetInBase(header_.begin_frame) && FrameOffsetInBase(header_.last_frame));
  if (!ends_ok) {
    header_ = h;
    return SetStatus(kSquishDamaged);
  }
  uint8_t before[kSquishBaseHeaderSize];
  uint8_t after[kSquishBaseHeaderSize];
  EncodeSquishBaseHeader(h, before);
  EncodeSquishBaseHeader(header_, after);
  if (std::memcmp(before, after, sizeof before) != 0) dirty_ = true;
  return 0;
}

uint16_t SquishMessageBase::StoreComposedMessage() {
  uint16_t code = CheckBeforeWriting();
  if (code != 0) return code;
  // A last message already marked free is one whose delete was cut short:
  // that delete is finished first, or the new frame would hang off a free one.
  // The last frame's header read here is the one the new frame is linked
  // behind, and the undo's copy of it: it is read once.
  SquishFrameHeader last;
  bool have_last = false;
  while (header_.num_msg > 0) {
    code = ReadLastFrame(last);
    if (code != 0) return code;
    if (last.frame_type != kSquishFreeFrame) {
      have_last = true;
      break;
    }
    code = RemoveMessageAt(header_.num_msg);
    if (code != 0) return code;
  }
  // The table gets room for the new entry before anything is written.
  if (static_cast<int64_t>(index_.capacity()) <= header_.num_msg &&
      !index_.Grow(static_cast<uint32_t>(header_.num_msg) + 100)) {
    return SetStatus(kSquishNoIndexTable);
  }
  if (header_.last_frame != 0) {
    if (!have_last) {
      code = ReadFrameChecked(last, header_.last_frame);
      if (code != 0) return code;
    }
    undo_.NoteFrame(header_.last_frame, last);
    // A next link here points at a frame that a stopped save wrote but never
    // counted; the new frame takes its place.
    if (last.frame_type != kSquishMessageFrame) return SetStatus(kSquishDamaged);
  }

  if (text_count_ > kSquishTextBufferSize) text_count_ = kSquishTextBufferSize;
  int32_t need = text_count_ + kSquishMessageHeaderSize;
  int32_t length = need;
  int32_t offset = 0;
  code = FindFreeFrame(length, offset);
  if (code != 0) return code;
  bool appended = length == 0;
  if (appended && static_cast<int64_t>(offset) + frame_header_size_ + need > 0x7FFFFFFF) {
    return SetStatus(dos::kWriteFault);  // the data file cannot grow past 2 GB
  }

  SquishFrameHeader frame;
  frame.id = kSquishFrameId;
  frame.frame_type = kSquishMessageFrame;
  frame.next_frame = 0;
  frame.prev_frame = header_.last_frame;
  frame.frame_length = appended ? need : length;
  frame.msg_length = need;
  frame.clen = 0;
  frame.rsvd = 0;

  // The frame whole first; only then does anything point at it.
  code = WriteNewFrameAt(frame, offset);
  if (code != 0) return code;
  if (header_.last_frame != 0) {
    last.next_frame = offset;
    code = WriteFrameHeader(last, header_.last_frame);
    if (code != 0) return code;
  } else {
    header_.begin_frame = offset;
  }
  dirty_ = true;
  header_.last_frame = offset;
  if (appended) header_.end_frame = offset + frame_header_size_ + need;

  SquishIndexEntry entry;
  entry.ofs = offset;
  entry.umsgid = header_.uid;
  entry.hash = HashName(support::FixedToText(msg_.to, 35));
  undo_.KeepIndexBefore(index_, header_.num_msg);
  index_.Put(header_.num_msg, entry);
  ++header_.num_msg;
  index_.set_count(header_.num_msg);
  ++header_.uid;
  header_.high_msg = header_.num_msg;

  frame_ = frame;
  frame_offset_ = offset;
  msg_number_ = entry.umsgid;
  header_ok_ = true;
  text_pending_ = true;  // reading it now reads what was stored
  code = EnforceMaxMessages();
  position_ = header_.num_msg;  // the new message is current
  unreadable_ = false;
  return code;
}

uint16_t SquishMessageBase::KillMessage(int32_t number) {
  bool was_locked = locked_;
  if (!was_locked) LockBase();
  // Without the lock nothing is changed: another node may be writing.
  if (!locked_) return SetStatus(kSquishLockFailed);
  uint16_t code = 0;
  if (!index_.has_table()) {
    code = SetStatus(kSquishNoIndexTable);
  } else {
    for (int32_t i = 1; i <= MessageCount(); ++i) {
      if (index_[i - 1].umsgid == number) {
        code = RemoveMessageAt(i);
        break;
      }
    }
  }
  if (!was_locked) {
    uint16_t flushed = FlushAndUnlock();
    if (code == 0) code = flushed;
  }
  return code;
}

// Takes the message of index entry `entry` (from 1) out of the message
// chain and appends its frame to the free chain; the body stays as it was.
// The header copy changes only once every write is done, so a delete that
// failed half way is finished by the next one: neighbours that already point
// past the frame are left alone, and a frame already marked free (which
// happens only after both neighbours were changed) just loses its entry.
uint16_t SquishMessageBase::RemoveMessageAt(int32_t entry) {
  uint16_t code = CheckBeforeWriting();
  if (code != 0) return code;
  if (entry < 1 || entry > header_.num_msg) return 0;
  int32_t offset = index_[entry - 1].ofs;
  SquishFrameHeader h;
  code = ReadFrameChecked(h, offset);
  if (code != 0) return code;
  SquishBaseHeader after = header_;
  if (h.frame_type != kSquishFreeFrame) {
    // The header names the chain's ends; a frame that claims to be an end
    // without being one would have the header lose the rest of the chain.
    bool first = offset == header_.begin_frame;
    bool last = offset == header_.last_frame;
    if ((!first && h.prev_frame == 0) || (!last && h.next_frame == 0)) {
      return SetStatus(kSquishDamaged);
    }
    SquishFrameHeader links = h;
    if (first) links.prev_frame = 0;
    if (last) links.next_frame = 0;

    // A free chain whose end is no free frame (a save stopped half way can
    // leave that) is given up: its frames hold no message. A new one starts.
    SquishFrameHeader last_free;
    bool new_chain = header_.free_frame == 0 || header_.last_free_frame == 0 ||
                     !FrameOffsetInBase(header_.last_free_frame);
    if (!new_chain) {
      code = ReadFrameHeader(last_free, header_.last_free_frame);
      if (code != 0) return code;
      new_chain = last_free.id != kSquishFrameId || last_free.frame_type != kSquishFreeFrame ||
                  last_free.next_frame != 0 || header_.last_free_frame == offset;
    }

    code = UnlinkFrameAt(links, offset);
    if (code != 0) return code;
    if (first) after.begin_frame = links.next_frame;
    if (last) after.last_frame = links.prev_frame;

    h.frame_type = kSquishFreeFrame;
    h.next_frame = 0;
    h.prev_frame = new_chain ? 0 : header_.last_free_frame;
    code = WriteFrameHeader(h, offset);
    if (code != 0) return code;
    if (!new_chain) {
      last_free.next_frame = offset;
      code = WriteFrameHeader(last_free, header_.last_free_frame);
      if (code != 0) return code;
    } else {
      after.free_frame = offset;
      // Nothing of a chain given up may be offered for reuse any more.
      free_cache_.Clear();
    }
    after.last_free_frame = offset;
    free_cache_.Add(offset, h.frame_length);
  }

  header_ = after;
  dirty_ = true;
  // Moved down in place; the write-back rewrites them from here and cuts.
  undo_.KeepIndexBefore(index_, entry - 1);
  index_.set_count(header_.num_msg);
  index_.RemoveAt(entry - 1);
  --header_.num_msg;
  --header_.high_msg;
  if (h.frame_type == kSquishFreeFrame) {
    header_.begin_frame = header_.num_msg > 0 ? index_[0].ofs : 0;
    header_.last_frame = header_.num_msg > 0 ? index_[header_.num_msg - 1].ofs : 0;
  }
  return 0;
}

uint16_t SquishMessageBase::EnforceMaxMessages() {
  bool was_locked = locked_;
  if (!was_locked) LockBase();
  if (!locked_) return SetStatus(kSquishLockFailed);
  uint16_t code = 0;
  if (!index_.has_table()) {
    code = SetStatus(kSquishNoIndexTable);
  } else if (header_.max_msg > header_.skip_msg && header_.max_msg > 0 && header_.skip_msg >= 0) {
    // The first skip_msg messages stay; the oldest after them goes first.
    // A delete that removes nothing ends the purge rather than repeating.
    while (code == 0 && header_.num_msg > header_.max_msg) {
      int32_t before = header_.num_msg;
      code = RemoveMessageAt(header_.skip_msg + 1);
      if (header_.num_msg >= before) break;
    }
  }
  if (!was_locked) {
    uint16_t flushed = FlushAndUnlock();
    if (code == 0) code = flushed;
  }
  return code;
}

void SquishMessageBase::DeleteMessage() { KillMessage(msg_number_); }

}  // namespace msgbase
