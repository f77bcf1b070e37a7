// Reading a Squish base: positions in index order, the headers and text of
// the current message, line reading with word wrap, the mail scan, and
// rewriting or deleting the current message.
#include <algorithm>
#include <cstring>

#include "msgbase/squish/squish_message_base.h"
#include "support/date_time.h"
#include "support/text.h"

using support::FixedToText;
using support::UpperText;

namespace msgbase {

namespace {

// The most a line reserves before its first character.
constexpr size_t kLineReserve = 4096;

}  // namespace

void SquishMessageBase::SeekFrom(int32_t number) {
  unreadable_ = false;
  position_ = 1;
  // Under our own lock no other node writes, and the copy holds saves and
  // deletes the file gets only at the unlock: re-reading would lose them.
  if (!locked_) {
    LoadIndex();
    JudgeTornTail();  // what a save cut short left at the end is no message
  }
  while (position_ <= MessageCount() && index_[position_ - 1].umsgid < number) ++position_;
}

void SquishMessageBase::SetPosition(int32_t number) { SeekFrom(number); }

void SquishMessageBase::SeekNextMsg() {
  unreadable_ = false;
  if (position_ <= MessageCount()) ++position_;  // one past the last is already invalid
}

void SquishMessageBase::SeekPrevMsg() {
  unreadable_ = false;
  position_ = position_ <= 1 ? 0 : position_ - 1;
}

bool SquishMessageBase::PositionValid() { return GetMsgNumber() >= 0; }

// 0 ("no message") while the header at the position could not be read: the
// position is still one, but no message can be shown for it.
int32_t SquishMessageBase::GetMsgNumber() {
  if (position_ < 1 || position_ > MessageCount()) return -1;
  return unreadable_ ? 0 : index_[position_ - 1].umsgid;
}

int32_t SquishMessageBase::GetDisplayNumber() { return GetMsgNumber(); }
int32_t SquishMessageBase::GetOrdinal() { return position_; }
// A damaged header's uid may be any number; one below 1 leaves no message.
int32_t SquishMessageBase::GetHighestNumber() { return header_.uid > 0 ? header_.uid - 1 : 0; }

// From the file, not the copy: other nodes' saves count.
int32_t SquishMessageBase::CountMessages() {
  if (!path_ok_) return 0;
  uint8_t head[kSquishBaseHeaderSize] = {};
  if (support::ReadFileHead(FileName(kSquishDataExt), head, sizeof head) != 0) return 0;
  SquishBaseHeader h;
  DecodeSquishBaseHeader(head, h);
  return h.num_msg;
}

int32_t SquishMessageBase::GetActiveCount() { return CountMessages(); }

// The text is not read here; the first read of it loads it (or
// BeginTextRead does), so the text always belongs to the header. A header
// that cannot be read leaves empty headers, never the last message's.
void SquishMessageBase::ReadHeader() {
  unreadable_ = false;
  frame_offset_ = GetCurrentFrameOfs();
  msg_number_ = frame_offset_ < 0 ? 0 : index_[position_ - 1].umsgid;
  text_pending_ = true;
  text_loaded_ = 0;
  text_count_ = 1;
  text_end_ = false;
  header_ok_ = ReadCurrentFrameHeader(frame_offset_) == 0 && ReadMsgHeaderAt(frame_offset_) == 0;
  if (!header_ok_) {
    frame_ = SquishFrameHeader();
    msg_ = SquishMessageHeader();
    unreadable_ = frame_offset_ >= 0;
    msg_number_ = 0;
  }
}

void SquishMessageBase::BeginTextRead() {
  if (header_ok_) {
    ReadMsgTextAt(frame_offset_);
    return;
  }
  // No header, no text: reading answers the end at once.
  text_pending_ = false;
  text_loaded_ = 0;
  text_count_ = 1;
  text_end_ = false;
  line_flag_ = false;
}

void SquishMessageBase::LoadTextIfPending() {
  if (text_pending_) BeginTextRead();
}

char SquishMessageBase::ReadChar() {
  LoadTextIfPending();
  if (text_count_ < 1 || text_count_ > text_loaded_ || text_buffer()[text_count_ - 1] == 0) {
    text_end_ = true;
    return '\0';
  }
  return static_cast<char>(text_buffer()[text_count_++ - 1]);
}

bool SquishMessageBase::AtTextEnd() { return text_end_; }

// A line ends at CR or soft CR; a longer one is cut after its last blank
// within max_len, or at max_len when it has none, so every call moves on.
std::string SquishMessageBase::ReadLine(uint16_t max_len) {
  LoadTextIfPending();
  if (max_len == 0) max_len = 1;  // a zero limit still has to move on
  uint16_t count = 0;
  bool hard_end = false;
  uint16_t last_blank = 0;
  int32_t resume = 0;
  bool continuing = line_flag_;
  line_flag_ = true;
  std::string line;
  // Room for the whole line at once (a large limit is not taken at its word).
  line.reserve(std::min<size_t>(max_len, kLineReserve));
  char c = ReadChar();
  while (!text_end_ && count < max_len && !hard_end) {
    if (c == '\0' || c == kTextLf) {
      // not part of a line
    } else if (c == kTextCr || c == kTextSoftCr) {
      hard_end = true;
      line_flag_ = false;
    } else if (c == ' ') {
      if (!continuing || count > 0) {
        line += c;
        ++count;
        last_blank = count;
        resume = text_count_;
      } else {
        continuing = false;  // the blank a cut line was cut after
      }
    } else {
      line += c;
      ++count;
    }
    if (!hard_end) c = ReadChar();
  }
  if (!hard_end && !text_end_) {
    if (last_blank > 0) {
      line.resize(last_blank);
      text_count_ = resume;
    } else {
      text_count_ -= 1;  // the character that did not fit starts the next line
    }
  }
  return support::TrimRightChar(line, ' ');
}

bool SquishMessageBase::LineWasCut() { return line_flag_; }

int32_t SquishMessageBase::GetTextPosition() { return text_count_; }

void SquishMessageBase::SetTextPosition(int32_t position) {
  LoadTextIfPending();
  text_count_ = position & 0xFFFF;
  text_end_ = false;
  text_terminated_ = false;
}

std::string SquishMessageBase::GetSenderName() { return FixedToText(msg_.from, 35); }
std::string SquishMessageBase::GetRecipientName() { return FixedToText(msg_.to, 35); }
std::string SquishMessageBase::GetSubjectText() { return FixedToText(msg_.subj, 72); }

std::string SquishMessageBase::GetDateText() {
  return support::PackedDateText(SquishPackedFromStamp(msg_.date_written));
}

std::string SquishMessageBase::GetTimeText() {
  return support::PackedTimeText(SquishPackedFromStamp(msg_.date_written));
}

int32_t SquishMessageBase::GetReplyToNum() { return msg_.replyto; }
int32_t SquishMessageBase::GetFirstReplyNum() { return msg_.replies[0]; }
void SquishMessageBase::GetOrigAddress(support::FidoAddress& address) { address = msg_.orig; }
void SquishMessageBase::GetDestAddress(support::FidoAddress& address) { address = msg_.dest; }
bool SquishMessageBase::GetLocalFlag() { return (msg_.attr & kSquishAttrLocal) != 0; }
bool SquishMessageBase::GetHoldFlag() { return (msg_.attr & kSquishAttrHold) != 0; }
bool SquishMessageBase::GetCrashFlag() { return (msg_.attr & kSquishAttrCrash) != 0; }
bool SquishMessageBase::GetDirectFlag() { return false; }
bool SquishMessageBase::GetKillSentFlag() { return (msg_.attr & kSquishAttrKillSent) != 0; }
bool SquishMessageBase::GetSentFlag() { return (msg_.attr & kSquishAttrSent) != 0; }
bool SquishMessageBase::GetFileAttachFlag() { return (msg_.attr & kSquishAttrFileAttach) != 0; }
bool SquishMessageBase::GetReceiptReqFlag() { return (msg_.attr & kSquishAttrReceiptReq) != 0; }
bool SquishMessageBase::GetAuditReqFlag() { return (msg_.attr & kSquishAttrAuditReq) != 0; }
bool SquishMessageBase::GetIsReceiptFlag() { return (msg_.attr & kSquishAttrIsReceipt) != 0; }
bool SquishMessageBase::GetFileReqFlag() { return (msg_.attr & kSquishAttrFileReq) != 0; }
bool SquishMessageBase::GetReceivedFlag() { return (msg_.attr & kSquishAttrReceived) != 0; }
bool SquishMessageBase::GetPrivateFlag() { return (msg_.attr & kSquishAttrPrivate) != 0; }
bool SquishMessageBase::GetDeletedFlag() { return false; }
bool SquishMessageBase::GetUnscannedFlag() { return (msg_.attr & kSquishAttrScanned) == 0; }
uint16_t SquishMessageBase::GetSubAreaNum() { return 0; }

void SquishMessageBase::BeginMailScan(const std::string& name, const std::string& alias) {
  unreadable_ = false;
  position_ = 0;
  if (!locked_) {  // as for SeekFrom
    LoadIndex();
    JudgeTornTail();
  }
  scan_name_ = UpperText(name).substr(0, 35);
  scan_alias_ = UpperText(alias).substr(0, 35);
  scan_name_hash_ = HashName(name);
  scan_alias_hash_ = HashName(alias);
  NextMailScan();
}

// The hash only picks candidates; the recipient's name decides.
void SquishMessageBase::NextMailScan() {
  bool found = false;
  unreadable_ = false;
  ++position_;
  while (!found && position_ <= MessageCount()) {
    while (position_ <= MessageCount() && index_[position_ - 1].hash != scan_name_hash_ &&
           index_[position_ - 1].hash != scan_alias_hash_) {
      ++position_;
    }
    if (position_ > MessageCount()) break;
    ReadHeader();
    std::string to = UpperText(GetRecipientName());
    if (header_ok_ && (to == scan_alias_ || to == scan_name_) && !GetReceivedFlag()) {
      found = true;
    } else {
      unreadable_ = false;
      ++position_;
    }
  }
}

bool SquishMessageBase::MailScanHit() { return position_ <= MessageCount(); }

// Writes the message header back where it was read, and only while the
// index still has that message there: a message deleted (and its frame
// reused) by another node meanwhile is not written over. The frame header
// is taken as it is now, so no chain link read earlier is written back.
void SquishMessageBase::RewriteHeader() {
  bool was_locked = locked_;
  if (!was_locked) LockBase();
  if (!locked_) {
    SetStatus(kSquishLockFailed);
    return;
  }
  int32_t entry = 0;
  // Nothing is written on copies that could not be re-read.
  bool fresh = reread_code_ == 0;
  for (int32_t i = 1; fresh && i <= MessageCount() && frame_offset_ >= 0; ++i) {
    if (index_[i - 1].ofs == frame_offset_ && index_[i - 1].umsgid == msg_number_) {
      entry = i;
      break;
    }
  }
  SquishFrameHeader now;
  if (entry > 0 && ReadFrameChecked(now, frame_offset_) == 0 &&
      now.frame_type == kSquishMessageFrame) {
    frame_ = now;
    if (WriteMsgHeaderAt(frame_offset_) == 0) {
      index_.SetHash(entry - 1, GetReceivedFlag() ? 0 : HashName(FixedToText(msg_.to, 35)));
      dirty_ = true;
    }
  }
  if (!was_locked) FlushAndUnlock();  // a failure is in status()
}

}  // namespace msgbase
