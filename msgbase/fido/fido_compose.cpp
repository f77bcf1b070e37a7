// Composing and saving a *.MSG message: the compose file, the header
// setters, the text and the final rename under the next free number.
#include <algorithm>
#include <cstdint>
#include <string>

#include "msgbase/fido/fido_message_base.h"
#include "msgbase/fido/msg_date.h"
#include "platform/dos_file.h"
#include "support/address.h"
#include "support/date_time.h"
#include "support/file_access.h"
#include "support/text.h"
#include "support/timestamp.h"

using support::FileExists;

namespace msgbase {

void FidoMessageBase::BeginNewMessage() {
  direct_ = false;
  status_ = 0;
  compose_error_ = 0;
  text_pos_ = msg::kHeaderSize;
  dest_.zone = dest_.point = 0;
  orig_.zone = orig_.point = 0;
  if (composing_) {
    DiscardComposeFile();
  } else if (reading_) {
    CloseReadFile();
  }
  if (MakeComposeFile()) {
    composing_ = true;
  } else {
    // Still open: the file read before would not let go.
    status_ = file_->IsOpen() ? kFidoComposeNotOpen : kFidoNoTempName;
  }
  // With no file open these write nothing; the texts are still kept.
  const uint8_t zeros[msg::kHeaderSize] = {};
  (void)WriteHeaderBytes(0, zeros, msg::kHeaderSize);  // a failure is noted for SaveMessage
  // One reading of the clock, so that date and time belong together.
  const support::PackedDateTime now = support::CurrentPackedTime();
  SetDateText(support::PackedDateText(now));
  SetTimeText(support::PackedTimeText(now).substr(0, 5));
}

bool FidoMessageBase::MakeComposeFile() {
  compose_name_.clear();
  if (!unnamed_refused_) {
    if (file_->CreateUnnamedBuffered(base_path_)) return true;
    if (file_->LastCode() != dos::kInvalidFunction) return false;
    unnamed_refused_ = true;  // this file system has none: not asked again
  }
  // Made under its unique name and kept open in one step, so no other
  // process can take the name between the two.
  return file_->CreateUniqueBuffered(base_path_, compose_name_);
}

void FidoMessageBase::PutChar(char ch) {
  (void)WriteHeaderBytes(text_pos_, &ch, 1);  // a failure is noted for SaveMessage
  if (text_pos_ < INT32_MAX) ++text_pos_;     // no text reaches that far; a write there fails
}

void FidoMessageBase::PutText(const std::string& text) {
  // The bytes PutChar would put one by one, at the same places, in one
  // buffered write per piece instead of a seek and a write per character.
  size_t at = 0;
  while (at < text.size()) {
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(text.size() - at, UINT16_MAX));
    if (text_pos_ > INT32_MAX - n) {
      for (; at < text.size(); ++at) PutChar(text[at]);  // where PutChar stops counting
      return;
    }
    (void)WriteHeaderBytes(text_pos_, text.data() + at, n);  // a failure is noted for SaveMessage
    text_pos_ += n;
    at += n;
  }
}

void FidoMessageBase::PutLine(const std::string& text) {
  PutText(text);
  PutChar(kTextCr);
}

void FidoMessageBase::EndLineForKludge() {
  if (text_pos_ == msg::kHeaderSize) return;
  uint8_t last = 0;
  uint16_t got = 0;
  if (text_pos_ > 0 && ReadBytesAt(text_pos_ - 1, &last, 1, got) && got == 1 && last == kTextCr) {
    return;
  }
  PutChar(kTextCr);
}

void FidoMessageBase::SetDestAddress(const support::FidoAddress& a) {
  dest_ = a;
  WriteHeaderWord(msg::kDestNodeOffset, a.node);
  WriteHeaderWord(msg::kDestNetOffset, a.net);
  WriteHeaderWord(msg::kDestZoneOffset, a.zone);
  WriteHeaderWord(msg::kDestPointOffset, a.point);
  if (mail_kind_ != MailKind::kNet) return;
  if (a.point != 0) {
    EndLineForKludge();
    PutLine(std::string(1, kKludgeMark) + "TOPT " + support::LongToText(a.point));
  }
  // The origin as it stands now: callers set it first for a correct line.
  if (orig_.zone != a.zone) {
    EndLineForKludge();
    PutLine(std::string(1, kKludgeMark) + "INTL " + support::AddressToTextNoPoint(dest_) + " " +
            support::AddressToTextNoPoint(orig_));
  }
}

void FidoMessageBase::SetOrigAddress(const support::FidoAddress& a) {
  orig_ = a;
  WriteHeaderWord(msg::kOrigNodeOffset, a.node);
  WriteHeaderWord(msg::kOrigNetOffset, a.net);
  WriteHeaderWord(msg::kOrigZoneOffset, a.zone);
  WriteHeaderWord(msg::kOrigPointOffset, a.point);
  if (mail_kind_ == MailKind::kNet && a.point != 0) {
    EndLineForKludge();
    PutLine(std::string(1, kKludgeMark) + "FMPT " + support::LongToText(a.point));
  }
}

void FidoMessageBase::SetSenderName(const std::string& name) {
  WriteHeaderText(msg::kSenderOffset, name, msg::kNameChars);
}

void FidoMessageBase::SetRecipientName(const std::string& name) {
  WriteHeaderText(msg::kRecipientOffset, name, msg::kNameChars);
}

void FidoMessageBase::SetSubjectText(const std::string& subject) {
  WriteHeaderText(msg::kSubjectOffset, subject, msg::kSubjectChars);
}

void FidoMessageBase::SetCostValue(uint16_t cost) { WriteHeaderWord(msg::kCostOffset, cost); }

void FidoMessageBase::SetReplyToNum(int32_t number) {
  WriteHeaderWord(msg::kReplyToOffset, static_cast<uint16_t>(number & 0xFFFF));
}

void FidoMessageBase::SetFirstReplyNum(int32_t number) {
  WriteHeaderWord(msg::kFirstReplyOffset, static_cast<uint16_t>(number & 0xFFFF));
}

void FidoMessageBase::SetDateText(const std::string& date) {
  date_text_ = date.substr(0, 8);
  const std::string head = msg::DateFieldHead(date);
  (void)WriteHeaderBytes(msg::kDateTimeOffset, head.data(), static_cast<uint16_t>(head.size()));
}

void FidoMessageBase::SetTimeText(const std::string& time) {
  time_text_ = time.substr(0, 5);
  const std::string tail = msg::TimeFieldTail(time);
  (void)WriteHeaderBytes(msg::kTimeOffset, tail.data(), static_cast<uint16_t>(tail.size()));
}

void FidoMessageBase::SetLocalFlag(bool on) { SetAttributeBit(msg::kAttrLocal, on); }
void FidoMessageBase::SetHoldFlag(bool on) { SetAttributeBit(msg::kAttrHold, on); }
void FidoMessageBase::SetReceivedFlag(bool on) { SetAttributeBit(msg::kAttrReceived, on); }
void FidoMessageBase::SetPrivateFlag(bool on) { SetAttributeBit(msg::kAttrPrivate, on); }
void FidoMessageBase::SetCrashFlag(bool on) { SetAttributeBit(msg::kAttrCrash, on); }
void FidoMessageBase::SetKillSentFlag(bool on) { SetAttributeBit(msg::kAttrKillSent, on); }
void FidoMessageBase::SetSentFlag(bool on) { SetAttributeBit(msg::kAttrSent, on); }
void FidoMessageBase::SetFileAttachFlag(bool on) { SetAttributeBit(msg::kAttrFileAttach, on); }
void FidoMessageBase::SetReceiptReqFlag(bool on) { SetAttributeBit(msg::kAttrReceiptReq, on); }
void FidoMessageBase::SetAuditReqFlag(bool on) { SetAttributeBit(msg::kAttrAuditReq, on); }
void FidoMessageBase::SetIsReceiptFlag(bool on) { SetAttributeBit(msg::kAttrIsReceipt, on); }
void FidoMessageBase::SetFileReqFlag(bool on) { SetAttributeBit(msg::kAttrFileRequest, on); }

void FidoMessageBase::SetDirectFlag(bool on) {
  if (!on) return;  // a line once written stays
  PutLine(std::string(1, kKludgeMark) + "FLAGS DIR");
  direct_ = true;
}

uint16_t FidoMessageBase::SaveMessage() {
  // Nothing to store: no compose file was made, or it was discarded or saved
  // already. The ending NUL comes after these checks, as the file open then
  // may be a message being read, whose text it would cut off.
  if (status_ != 0) return status_;
  if (!composing_) return kFidoComposeNotOpen;
  PutChar('\0');
  // Bytes of the message never reached its file.
  if (compose_error_ != 0) return compose_error_;

  int32_t n = static_cast<uint16_t>(numbers_.Highest() + 1);
  if (FileExists(MessageFileName(base_path_, n))) {
    // Another writer took the number since the directory was scanned.
    numbers_.ScanDirectory(base_path_);
    n = static_cast<uint16_t>(numbers_.Highest() + 1);
  }
  if (n > MsgNumberSet::kLastBit) return kFidoNoNumberLeft;

  uint16_t status = 0;
  if (compose_name_.empty()) {
    status = LinkIntoPlace(n);
  } else if (file_->CloseBuffered()) {
    status = RenameIntoPlace(n);
  } else {
    return file_->LastCode() != 0 ? file_->LastCode() : dos::kWriteFault;
  }
  current_ = n;
  return status;
}

uint16_t FidoMessageBase::LinkIntoPlace(int32_t& n) {
  for (;;) {
    const std::string target = MessageFileName(base_path_, n);
    // Never replaces, as the rename: a file that appeared under the number
    // since it was chosen is another writer's message and stays.
    const uint16_t status = file_->LinkBuffered(target);
    if (status == 0) break;
    if (status != dos::kAccessDenied || !FileExists(target)) return status;
    numbers_.Add(n);  // present, though not ours
    if (n >= MsgNumberSet::kLastBit) return kFidoNoNumberLeft;
    ++n;  // the next number, without scanning again
  }
  composing_ = false;  // linked in and closed: nothing to discard
  numbers_.Add(n);
  return 0;
}

uint16_t FidoMessageBase::RenameIntoPlace(int32_t& n) {
  for (;;) {
    const std::string target = MessageFileName(base_path_, n);
    // Never replaces: a file that appeared under the number since it was
    // chosen is another writer's message and stays.
    const uint16_t status = dos::RenameFile(compose_name_, target);
    if (status == 0) break;
    // Only a name that exists is taken; any other refusal (5 included, as
    // for a directory that may not be written) is the answer.
    if (status != dos::kAccessDenied || !FileExists(target)) return status;
    numbers_.Add(n);  // present, though not ours
    // A network file system may refuse a rename that happened (a retried
    // request): with the compose name gone, the message is stored under n.
    if (!FileExists(compose_name_)) break;
    if (n >= MsgNumberSet::kLastBit) return kFidoNoNumberLeft;
    ++n;  // the next number, without scanning again
  }
  composing_ = false;  // the compose name is free again; nothing to erase
  numbers_.Add(n);
  return 0;
}

}  // namespace msgbase
