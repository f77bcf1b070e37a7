// The mail scan of a JAM base: the recipient CRCs of the index preselect,
// the recipient subfield compared without regard to case decides, and
// messages already received are never hits.
#include <algorithm>

#include "msgbase/jam/jam_message_base.h"
#include "support/crc32.h"
#include "support/text.h"

using support::UpperText;

namespace msgbase {

void JamMessageBase::BeginMailScan(const std::string& name, const std::string& alias) {
  scan_name_ = name.substr(0, 35);
  scan_alias_ = alias.substr(0, 35);
  scan_name_crc_ = support::JamNameCrc(scan_name_);
  scan_alias_crc_ = support::JamNameCrc(scan_alias_);
  int64_t before_first = BaseNumber() - 1;
  current_ = static_cast<int32_t>(std::min<int64_t>(before_first, GetHighestNumber()));
  NextMailScan();
}

void JamMessageBase::NextMailScan() {
  status_ = 0;
  int32_t highest = GetHighestNumber();
  if (current_ <= highest) ++current_;
  std::string name = UpperText(scan_name_);
  std::string alias = UpperText(scan_alias_);
  bool found = false;
  while (current_ <= highest && !found && status_ == 0) {
    JamIndexEntry entry;
    status_ = FetchIndexEntry(current_, entry);
    if (status_ != 0) break;
    if (!entry.IsEmpty() &&
        (entry.user_crc == scan_alias_crc_ || entry.user_crc == scan_name_crc_)) {
      status_ = LoadHeaderAt(entry.header_offset);
      if (status_ == 0) {
        loaded_number_ = current_;
        if (!GetReceivedFlag()) {
          recipient_.clear();
          JamSubfieldWalk walk(header_buffer_.get() + kJamMsgHeaderSize, LoadedSubfieldBytes(),
                               std::min<uint32_t>(3999, header_.subfield_len));
          JamSubfield head;
          const uint8_t* data = nullptr;
          uint32_t length = 0;
          while (walk.Next(head, data, length)) {
            if (head.id == kJamSfRecipientName) {
              recipient_.assign(reinterpret_cast<const char*>(data),
                                std::min<uint32_t>(length, 65));
            }
          }
          // An empty scan name or alias stands for no one.
          std::string to = UpperText(recipient_);
          found = (!alias.empty() && to == alias) || (!name.empty() && to == name);
        }
      }
    }
    if (!found && status_ == 0) ++current_;
  }
  // A message that could not be read is no hit: the scan ends there, with
  // the error in the status word.
  if (status_ != 0) current_ = highest + 1;
}

bool JamMessageBase::MailScanHit() { return PositionValid(); }

}  // namespace msgbase
