// Changing a stored JAM message under the base lock: writing the fixed part
// of its header back, and deleting it. Both work on the header that was read
// last, and only while it belongs to the current message.
#include "msgbase/jam/jam_message_base.h"
#include "support/binary_file.h"

namespace msgbase {

void JamMessageBase::RewriteHeader() {
  if (loaded_number_ == 0 || loaded_number_ != current_) {
    status_ = kJamNoHeaderLoaded;
    return;
  }
  if (!LockBase()) {
    status_ = kJamLockFailed;
    return;
  }
  JamIndexEntry entry;
  uint16_t code = FetchIndexEntry(current_, entry);
  // The entry is read under the lock: a message deleted meanwhile has no
  // header left to write to.
  if (code == 0 && entry.IsEmpty()) code = kJamBadRecord;
  if (code == 0) {
    uint8_t raw[kJamMsgHeaderSize];
    EncodeJamMsgHeader(header_, raw);
    code = support::WriteRecordsAt(header_file_, entry.header_offset, raw, kJamMsgHeaderSize);
  }
  status_ = code;
  // When writing the base header back or unlocking fails, UnlockBase puts
  // its code into a status word that is still 0.
  UnlockBase();
}

void JamMessageBase::DeleteMessage() {
  if (loaded_number_ == 0 || loaded_number_ != current_) {
    status_ = kJamNoHeaderLoaded;
    return;
  }
  if (GetDeletedFlag()) {
    status_ = 0;
    return;
  }
  if (!LockBase()) {
    status_ = kJamLockFailed;
    return;
  }
  JamIndexEntry entry;
  uint16_t code = FetchIndexEntry(current_, entry);
  int64_t slot = static_cast<int64_t>(current_) - BaseNumber() - index_start_;
  if (code == 0 && (slot < 0 || slot >= index_count_)) code = kJamBadRecord;
  if (code == 0 && entry.IsEmpty()) {
    // Another writer deleted it first: nothing is left to do or to count.
    status_ = 0;
    UnlockBase();  // a failure lands in the status word
    return;
  }
  if (code == 0) {
    header_.attribute |= kJamAttrDeleted;
    // A count another tool left at 0 stays 0 rather than wrapping round.
    if (base_header_.active_msgs > 0) --base_header_.active_msgs;
    RewriteHeader();  // nests the lock; its error stays in the status word
    uint16_t rewritten = status_;
    ++base_header_.mod_counter;
    JamIndexEntry emptied;
    EncodeJamIndexEntry(emptied, index_buffer_.get() + slot * kJamIndexEntrySize);
    uint16_t written =
        support::WriteRecordsAt(index_file_, static_cast<uint32_t>(index_start_),
                                index_buffer_.get(), static_cast<uint16_t>(index_count_));
    code = rewritten != 0 ? rewritten : written;
  }
  status_ = code;
  // UnlockBase writes the counters; when that fails its code becomes the
  // status unless an earlier error holds it.
  UnlockBase();
}

}  // namespace msgbase
