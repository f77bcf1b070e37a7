// The *.MSG base object: making and releasing it, the base directory, and
// header byte access in whichever file is open.
#include "msgbase/fido/fido_message_base.h"

#include <new>

#include "msgbase/fido/fido_names.h"
#include "msgbase/fido/fido_renumber.h"
#include "platform/dos_file.h"
#include "support/file_access.h"
#include "support/little_endian.h"
#include "support/text.h"

namespace msgbase {

std::unique_ptr<FidoMessageBase> FidoMessageBase::Make() {
  return Make(BufferedFile::Make(kWindowSize));
}

std::unique_ptr<FidoMessageBase> FidoMessageBase::Make(std::unique_ptr<BufferedFile> file) {
  if (!file || !file->HasWindow()) return nullptr;
  return std::unique_ptr<FidoMessageBase>(new (std::nothrow) FidoMessageBase(std::move(file)));
}

FidoMessageBase::FidoMessageBase(std::unique_ptr<BufferedFile> file) : file_(std::move(file)) {}

FidoMessageBase::~FidoMessageBase() {
  if (reading_) (void)file_->CloseBuffered();  // the file object closes it in any case
  if (composing_) DiscardComposeFile();
}

void FidoMessageBase::SetBasePath(const std::string& path) { base_path_ = FidoBaseDirectory(path); }

bool FidoMessageBase::BaseExists() {
  return support::DirExists(support::AdjustTrailingBackslash(base_path_, false));
}

uint16_t FidoMessageBase::CreateBase(uint16_t, uint16_t) {
  return support::CreateDirPath(base_path_) ? 0 : 1;
}

uint16_t FidoMessageBase::OpenBase() {
  // A purge or renumber cut off is finished before the numbers are taken;
  // one that cannot be (a base this process may only read) leaves a base
  // that still reads, every message under one number or another.
  static_cast<void>(FinishFidoUpkeep(base_path_));
  numbers_.ScanDirectory(base_path_);
  return BaseExists() ? 0 : kFidoNoBaseDir;
}

uint16_t FidoMessageBase::CloseBase() { return 0; }

void FidoMessageBase::SetMailKind(uint16_t kind) { mail_kind_ = MailKindOf(kind); }

void FidoMessageBase::SetDefaultZone(uint16_t zone) { default_zone_ = zone; }

std::string FidoMessageBase::CurrentFileName() const {
  return MessageFileName(base_path_, current_);
}

void FidoMessageBase::DiscardComposeFile() {
  (void)file_->CloseBuffered();          // the file is erased next; its bytes do not matter
  (void)dos::DeleteFile(compose_name_);  // may be gone already (renamed into place)
  composing_ = false;
}

void FidoMessageBase::CloseReadFile() {
  if (file_->CloseBuffered()) reading_ = false;
}

// Header byte access. A header or text write that fails while composing
// would leave the message with bytes missing; the first such failure is kept
// so that SaveMessage refuses to store it.

void FidoMessageBase::NoteComposeFailure() {
  if (!composing_ || compose_error_ != 0) return;
  compose_error_ = file_->LastCode() != 0 ? file_->LastCode() : dos::kWriteFault;
}

bool FidoMessageBase::WriteHeaderBytes(int32_t offset, const void* bytes, uint16_t count) {
  bool ok = file_->SeekBuffered(offset) && file_->WriteBuffered(bytes, count);
  if (!ok) NoteComposeFailure();
  return ok;
}

void FidoMessageBase::WriteHeaderWord(uint16_t offset, uint16_t value) {
  uint8_t bytes[2];
  support::EncodeFixed16(bytes, value);
  (void)WriteHeaderBytes(offset, bytes, 2);  // a failure is noted for SaveMessage
}

void FidoMessageBase::WriteHeaderText(uint16_t offset, const std::string& text, uint8_t max_chars) {
  std::string field = text.substr(0, max_chars);
  field.push_back('\0');
  (void)WriteHeaderBytes(offset, field.data(), static_cast<uint16_t>(field.size()));
}

bool FidoMessageBase::ReadBytesAt(int32_t offset, void* bytes, uint16_t count, uint16_t& got) {
  got = 0;
  // After a failed ReadHeader or BeginNewMessage nothing of a message is
  // open (or what is open is an earlier file): its fields read as empty.
  if (status_ != 0) return false;
  return file_->SeekBuffered(offset) && file_->ReadBuffered(bytes, count, got);
}

uint8_t FidoMessageBase::ReadHeaderByte(uint16_t offset) {
  uint8_t byte = 0;
  uint16_t got = 0;
  if (!ReadBytesAt(offset, &byte, 1, got) || got != 1) return 0;
  return byte;
}

uint16_t FidoMessageBase::ReadHeaderWord(uint16_t offset) {
  uint8_t bytes[2] = {0, 0};
  uint16_t got = 0;
  if (!ReadBytesAt(offset, bytes, 2, got) || got != 2) return 0;
  return support::DecodeFixed16(bytes);
}

std::string FidoMessageBase::ReadHeaderText(uint16_t offset, uint8_t max_len) {
  char bytes[255];
  uint16_t got = 0;
  if (!ReadBytesAt(offset, bytes, max_len, got)) return std::string();
  std::string text(bytes, got);
  return text.substr(0, text.find('\0'));
}

void FidoMessageBase::SetAttributeBit(uint16_t bit, bool on) {
  const uint16_t offset = bit < 0x0100 ? msg::kAttributeOffset : msg::kAttributeOffset + 1;
  const uint8_t mask = static_cast<uint8_t>(bit < 0x0100 ? bit : bit >> 8);
  uint8_t byte = 0;
  uint16_t got = 0;
  if (!ReadBytesAt(offset, &byte, 1, got)) {
    // Writing a byte not read would clear the other bits of it.
    NoteComposeFailure();
    return;
  }
  if (got != 1) byte = 0;  // a message file cut short of its header
  byte = static_cast<uint8_t>(on ? (byte | mask) : (byte & ~mask));
  (void)WriteHeaderBytes(offset, &byte, 1);  // a failure is noted for SaveMessage
}

bool FidoMessageBase::GetAttributeBit(uint16_t bit) {
  if (bit < 0x0100) return (ReadHeaderByte(msg::kAttributeOffset) & bit) != 0;
  return (ReadHeaderByte(msg::kAttributeOffset + 1) & (bit >> 8)) != 0;
}

}  // namespace msgbase
