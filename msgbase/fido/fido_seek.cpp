// Moving between the messages of a *.MSG base, the mail scan, deleting and
// counting. Seeks only move the current number over the number set; no file
// is opened.
#include <cstdint>

#include "msgbase/fido/fido_message_base.h"
#include "platform/dos_file.h"
#include "support/text.h"

using support::UpperText;

namespace msgbase {

namespace {

constexpr size_t kScanNameChars = 35;

// Stands on the first present number after from, or on 0. Nothing below 1
// or above 31999 is ever present, so the walk is kept to that range.
int32_t NextPresent(const MsgNumberSet& numbers, int64_t from) {
  int64_t n = from + 1;
  if (n < MsgNumberSet::kFirstNumber) n = MsgNumberSet::kFirstNumber;
  while (n <= MsgNumberSet::kLastNumber && !numbers.Present(static_cast<int32_t>(n))) ++n;
  return n <= MsgNumberSet::kLastNumber ? static_cast<int32_t>(n) : 0;
}

}  // namespace

void FidoMessageBase::SetPosition(int32_t number) { current_ = number; }

void FidoMessageBase::SeekFrom(int32_t number) {
  current_ = NextPresent(numbers_, int64_t{number} - 1);
}

void FidoMessageBase::SeekNextMsg() { current_ = NextPresent(numbers_, current_); }

void FidoMessageBase::SeekPrevMsg() {
  int64_t n = int64_t{current_} - 1;
  if (n > MsgNumberSet::kLastNumber) n = MsgNumberSet::kLastNumber;
  while (n > 0 && !numbers_.Present(static_cast<int32_t>(n))) --n;
  current_ = n > 0 ? static_cast<int32_t>(n) : 0;
}

bool FidoMessageBase::PositionValid() { return current_ != 0; }
int32_t FidoMessageBase::GetMsgNumber() { return current_; }
int32_t FidoMessageBase::GetDisplayNumber() { return GetMsgNumber(); }
int32_t FidoMessageBase::GetHighestNumber() { return numbers_.Highest(); }
int32_t FidoMessageBase::CountMessages() { return numbers_.Count(); }
uint16_t FidoMessageBase::GetSubAreaNum() { return 0; }
void FidoMessageBase::RewriteHeader() {}

void FidoMessageBase::BeginMailScan(const std::string& name, const std::string& alias) {
  scan_name_ = UpperText(name).substr(0, kScanNameChars);
  scan_alias_ = UpperText(alias).substr(0, kScanNameChars);
  current_ = 0;
  NextMailScan();
}

void FidoMessageBase::NextMailScan() {
  bool hit = false;
  SeekNextMsg();  // the first present number after the current one
  while (!hit && current_ != 0) {
    ReadHeader();
    const std::string to = UpperText(GetRecipientName());
    // A number whose file is gone or will not open is no mail for anyone.
    hit = status_ == 0 && (to == scan_alias_ || to == scan_name_);
    if (GetReceivedFlag()) hit = false;
    if (!hit) SeekNextMsg();
    if (!PositionValid()) break;
  }
}

bool FidoMessageBase::MailScanHit() { return PositionValid(); }

void FidoMessageBase::DeleteMessage() {
  if (reading_) CloseReadFile();
  (void)dos::DeleteFile(CurrentFileName());  // already gone is as good as erased
  numbers_.Remove(current_);
}

}  // namespace msgbase
