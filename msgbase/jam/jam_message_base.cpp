// The JAM base object: its buffers, naming, creating, opening, closing and
// the base lock, and the plain header setters and getters.
#include "msgbase/jam/jam_message_base.h"

#include <cstring>
#include <new>

#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/dos_text.h"
#include "support/base_swap.h"
#include "support/binary_file.h"
#include "support/new_base_files.h"
#include "support/timestamp.h"

using support::BinaryFile;
using support::CloseBinaryFile;
using support::FidoAddress;
using support::OpenRecordFile;
using support::UnlockRange;

namespace msgbase {

namespace {

// The first limit characters of text into field, in the room it already has.
void KeepCut(std::string& field, const std::string& text, size_t limit) {
  field.assign(text, 0, limit);
}

// Reads and checks the base header at offset 0 of an open .JHR into bytes
// (kJamBaseHeaderSize of them), and decodes its fields into header only
// when it is whole.
uint16_t ReadBaseHeader(BinaryFile& file, uint8_t* bytes, JamBaseHeader& header) {
  uint16_t got = 0;
  uint16_t code = support::ReadRecordsAt(file, 0, bytes, kJamBaseHeaderSize, got);
  if (code != 0) return code;
  if (got < kJamBaseHeaderSize) return dos::kReadFault;
  if (!HasJamSignature(bytes)) return kJamBadRecord;
  DecodeJamBaseHeaderFields(bytes, header);
  return 0;
}

}  // namespace

JamMessageBase::JamMessageBase()
    : header_buffer_(new (std::nothrow) uint8_t[kJamHeaderBufferSize]),
      index_buffer_(new (std::nothrow) uint8_t[size_t{kJamIndexWindow} * kJamIndexEntrySize]),
      text_buffer_(new (std::nothrow) uint8_t[kJamTextBufferSize]) {
  if (HasBuffers()) std::memset(header_buffer_.get(), 0, kJamHeaderBufferSize);
}

JamMessageBase::~JamMessageBase() {
  DiscardSpill();
  // Whoever destroys an open base (the opener after a failed open) gets the
  // files closed; there is no one left to tell about a close error.
  CloseFiles();
}

bool JamMessageBase::HasBuffers() const {
  return header_buffer_ != nullptr && index_buffer_ != nullptr && text_buffer_ != nullptr;
}

std::string JamMessageBase::FileName(const char* extension) const {
  return dos::BaseFileName(base_path_, disk_extension_, extension);
}

void JamMessageBase::SetBasePath(const std::string& path) {
  KeepCut(base_path_, path, kJamBasePathMax);
  // A base that another tool spelled otherwise (Users.jhr) is this base:
  // found before one is made beside it.
  const dos::BaseSpelling found = dos::FindBaseSpelling(base_path_, kJamHeaderExt);
  base_path_ = found.base;
  disk_extension_ = found.extension;
}

uint16_t JamMessageBase::FinishSwap() {
  return support::FinishInterruptedSwap(
      {FileName(kJamHeaderExt), FileName(kJamTextExt), FileName(kJamIndexExt)});
}

bool JamMessageBase::BaseExists() {
  // A pack cut off between its renames leaves the header file under another
  // name for a moment: finished first, so the base is never taken for missing.
  static_cast<void>(FinishSwap());  // a swap this process cannot finish shows when writing
  return support::FileExists(FileName(kJamHeaderExt));
}

uint16_t JamMessageBase::CreateBase(uint16_t, uint16_t) {
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kJamBaseHeaderSize]);
  if (!block) return kJamNoBlock;
  JamBaseHeader header;
  header.date_created = static_cast<uint32_t>(support::PackedToUnix(support::CurrentPackedTime()));
  EncodeJamBaseHeader(header, block.get());
  // The header file is the one whose presence says that the base exists.
  return support::CreateBaseFiles(base_path_, {kJamLastReadExt, kJamTextExt, kJamIndexExt},
                                  support::SideFiles::kMustBeMade, kJamHeaderExt, block.get(),
                                  kJamBaseHeaderSize);
}

uint16_t JamMessageBase::OpenBase() {
  CloseFiles();
  lock_count_ = 0;
  side_files_made_ = 0;
  static_cast<void>(FinishSwap());  // as in BaseExists
  // Read/write, deny none: other nodes and readers share the files. A base
  // this process may only read is opened for reading: every read works,
  // and a write fails at the lock.
  const std::string header_name = FileName(kJamHeaderExt);
  const uint8_t mode = dos::CheckWriteAccess(header_name) == dos::kAccessDenied
                           ? support::kOpenReadOnlyDenyNone
                           : support::kOpenReadWriteDenyNone;
  uint16_t code = OpenRecordFile(header_file_, header_name, mode, 1);
  if (code == 0) code = ReadBaseHeader(header_file_, base_header_bytes_, base_header_);
  if (code == 0) code = OpenSideFile(text_file_, kJamTextExt, mode, 1);
  if (code == 0) code = OpenSideFile(index_file_, kJamIndexExt, mode, kJamIndexEntrySize);
  // The last-read file is not kept open; it is made the same way.
  if (code == 0 && mode == support::kOpenReadWriteDenyNone &&
      !support::FileExists(FileName(kJamLastReadExt))) {
    code = support::MakeFileExist(FileName(kJamLastReadExt));
    if (code == 0) ++side_files_made_;
  }
  DropIndexWindow();
  window_start_ = kNoTextWindow;
  window_len_ = 0;
  // A half-open base is of no use; the files opened so far are closed again.
  if (code != 0) CloseFiles();
  status_ = code;
  return code;
}

uint16_t JamMessageBase::OpenSideFile(BinaryFile& file, const char* extension, uint8_t mode,
                                      uint16_t record_size) {
  const std::string name = FileName(extension);
  uint16_t code = OpenRecordFile(file, name, mode, record_size);
  if (code != dos::kFileNotFound) return code;
  // The header file, named last when a base is made, is here and whole: a
  // cut inside the creation kept its name without this one. Made empty, the
  // base can be read and written again; what a lost file held is gone
  // either way, and a file made meanwhile by another node stays as it is.
  code = support::MakeFileExist(name);
  if (code != 0) return code;
  ++side_files_made_;
  return OpenRecordFile(file, name, mode, record_size);
}

void JamMessageBase::CloseFiles() {
  // Used where the base is given up anyway; the codes have no one to go to.
  CloseBinaryFile(header_file_);
  CloseBinaryFile(text_file_);
  CloseBinaryFile(index_file_);
}

uint16_t JamMessageBase::CloseBase() {
  uint16_t code = 0;
  for (BinaryFile* file : {&header_file_, &text_file_, &index_file_}) {
    uint16_t closed = CloseBinaryFile(*file);
    if (code == 0) code = closed;
  }
  lock_count_ = 0;
  return code;
}

bool JamMessageBase::LockBase() {
  if (lock_count_ == 0) {
    uint16_t code = support::LockRangeRetry(header_file_, 0, 1);
    // A pack or purge may have swapped new files in while we waited: the
    // files open here are then the old ones, and are opened again.
    for (int tries = 0;
         code == 0 &&
         !support::StillTheBase(header_file_.name, {&header_file_, &text_file_, &index_file_});
         ++tries) {
      UnlockRange(header_file_, 0, 1);
      code = tries < kReopenLimit ? OpenBase() : kJamLockFailed;
      if (code == 0) code = support::LockRangeRetry(header_file_, 0, 1);
    }
    if (code != 0) {
      status_ = code;
      return false;
    }
    // Another writer may have saved or deleted since we last looked: the base
    // header and every cached index entry are taken afresh under the lock.
    code = ReadBaseHeader(header_file_, base_header_bytes_, base_header_);
    if (code != 0) {
      // The lock is given back because it does not count as obtained; the
      // read's code is the one worth keeping.
      UnlockRange(header_file_, 0, 1);
      status_ = code;
      return false;
    }
    DropIndexWindow();
  }
  ++lock_count_;
  return true;
}

uint16_t JamMessageBase::WriteBaseHeader() {
  EncodeJamBaseHeaderFields(base_header_, base_header_bytes_);
  return support::WriteRecordsAt(header_file_, 0, base_header_bytes_, kJamBaseHeaderSize);
}

bool JamMessageBase::UnlockBase() {
  if (lock_count_ <= 0) return false;
  if (--lock_count_ > 0) return true;
  uint16_t written = WriteBaseHeader();
  uint16_t unlocked = UnlockRange(header_file_, 0, 1);
  // Callers set the status word before they unlock; an earlier error stays.
  if (status_ == 0) status_ = written != 0 ? written : unlocked;
  return written == 0 && unlocked == 0;
}

void JamMessageBase::SetAttribute(uint32_t bit, bool on) {
  if (on) {
    header_.attribute |= bit;
  } else {
    header_.attribute &= ~bit;
  }
}

void JamMessageBase::SetDestAddress(const FidoAddress& address) { dest_ = address; }
void JamMessageBase::SetOrigAddress(const FidoAddress& address) { orig_ = address; }
void JamMessageBase::SetSenderName(const std::string& name) { KeepCut(sender_, name, 65); }
void JamMessageBase::SetRecipientName(const std::string& name) { KeepCut(recipient_, name, 65); }
void JamMessageBase::SetSubjectText(const std::string& subject) { KeepCut(subject_, subject, 100); }
void JamMessageBase::SetCostValue(uint16_t cost) { header_.cost = cost; }
void JamMessageBase::SetReplyToNum(int32_t number) {
  header_.reply_to = static_cast<uint32_t>(number);
}
void JamMessageBase::SetFirstReplyNum(int32_t number) {
  header_.reply_first = static_cast<uint32_t>(number);
}
void JamMessageBase::SetNextReplyNum(int32_t number) {
  header_.reply_next = static_cast<uint32_t>(number);
}
void JamMessageBase::SetDateText(const std::string& date) {
  KeepCut(date_text_, date, 8);
  date_from_clock_ = false;
}
void JamMessageBase::SetTimeText(const std::string& time) {
  KeepCut(time_text_, time, 5);
  time_from_clock_ = false;
}
void JamMessageBase::SetLocalFlag(bool on) { SetAttribute(kJamAttrLocal, on); }
void JamMessageBase::SetHoldFlag(bool on) { SetAttribute(kJamAttrHold, on); }
void JamMessageBase::SetReceivedFlag(bool on) { SetAttribute(kJamAttrReceived, on); }
void JamMessageBase::SetPrivateFlag(bool on) { SetAttribute(kJamAttrPrivate, on); }
void JamMessageBase::SetCrashFlag(bool on) { SetAttribute(kJamAttrCrash, on); }
void JamMessageBase::SetDirectFlag(bool on) { SetAttribute(kJamAttrDirect, on); }
void JamMessageBase::SetKillSentFlag(bool on) { SetAttribute(kJamAttrKillSent, on); }
void JamMessageBase::SetSentFlag(bool on) { SetAttribute(kJamAttrSent, on); }
void JamMessageBase::SetFileAttachFlag(bool on) { SetAttribute(kJamAttrFileAttach, on); }
void JamMessageBase::SetReceiptReqFlag(bool on) { SetAttribute(kJamAttrReceiptReq, on); }
void JamMessageBase::SetAuditReqFlag(bool on) { SetAttribute(kJamAttrAuditReq, on); }
// JAM has no bit for it.
void JamMessageBase::SetIsReceiptFlag(bool) {}
void JamMessageBase::SetFileReqFlag(bool on) { SetAttribute(kJamAttrFileRequest, on); }
void JamMessageBase::SetMailKind(uint16_t kind) { mail_kind_ = MailKindOf(kind); }

std::string JamMessageBase::GetSenderName() { return sender_; }
std::string JamMessageBase::GetRecipientName() { return recipient_; }
std::string JamMessageBase::GetSubjectText() { return subject_; }
uint16_t JamMessageBase::GetCostValue() { return static_cast<uint16_t>(header_.cost); }
std::string JamMessageBase::GetDateText() {
  return date_from_clock_ ? support::PackedDateText(compose_time_) : date_text_;
}
std::string JamMessageBase::GetTimeText() {
  return time_from_clock_ ? support::PackedTimeText(compose_time_).substr(0, 5) : time_text_;
}
int32_t JamMessageBase::GetReplyToNum() { return static_cast<int32_t>(header_.reply_to); }
int32_t JamMessageBase::GetFirstReplyNum() { return static_cast<int32_t>(header_.reply_first); }
int32_t JamMessageBase::GetNextReplyNum() { return static_cast<int32_t>(header_.reply_next); }
int32_t JamMessageBase::GetMsgNumber() { return static_cast<int32_t>(header_.msg_num); }
int32_t JamMessageBase::GetDisplayNumber() { return GetMsgNumber(); }
void JamMessageBase::GetOrigAddress(FidoAddress& address) { address = orig_; }
void JamMessageBase::GetDestAddress(FidoAddress& address) { address = dest_; }
bool JamMessageBase::GetLocalFlag() { return HasAttribute(kJamAttrLocal); }
bool JamMessageBase::GetHoldFlag() { return HasAttribute(kJamAttrHold); }
bool JamMessageBase::GetCrashFlag() { return HasAttribute(kJamAttrCrash); }
bool JamMessageBase::GetDirectFlag() { return HasAttribute(kJamAttrDirect); }
bool JamMessageBase::GetKillSentFlag() { return HasAttribute(kJamAttrKillSent); }
bool JamMessageBase::GetSentFlag() { return HasAttribute(kJamAttrSent); }
bool JamMessageBase::GetFileAttachFlag() { return HasAttribute(kJamAttrFileAttach); }
bool JamMessageBase::GetReceiptReqFlag() { return HasAttribute(kJamAttrReceiptReq); }
bool JamMessageBase::GetAuditReqFlag() { return HasAttribute(kJamAttrAuditReq); }
bool JamMessageBase::GetIsReceiptFlag() { return false; }
bool JamMessageBase::GetFileReqFlag() { return HasAttribute(kJamAttrFileRequest); }
bool JamMessageBase::GetReceivedFlag() { return HasAttribute(kJamAttrReceived); }
bool JamMessageBase::GetPrivateFlag() { return HasAttribute(kJamAttrPrivate); }
bool JamMessageBase::GetDeletedFlag() { return HasAttribute(kJamAttrDeleted); }
// JAM keeps no scanned-out mark.
bool JamMessageBase::GetUnscannedFlag() { return true; }
uint16_t JamMessageBase::GetSubAreaNum() { return 0; }
int32_t JamMessageBase::CountMessages() { return static_cast<int32_t>(base_header_.active_msgs); }
int32_t JamMessageBase::GetActiveCount() { return CountMessages(); }
int32_t JamMessageBase::GetTextPosition() { return text_pos_; }
void JamMessageBase::SetTextPosition(int32_t position) { text_pos_ = position; }

}  // namespace msgbase
