// Saving a composed JAM message. Under the base lock the text is appended
// to the .JDT, then the header to the .JHR, then the base header with its
// counters, and last the index entry that points at the header: a reader
// that finds the index entry always finds a whole header behind it, and a
// save that fails has left no index entry and no counter changed. A torn
// tail a cut left is mended first (jam_repair.cpp).
#include <algorithm>
#include <cstring>
#include <limits>

#include "msgbase/jam/jam_message_base.h"
#include "platform/dos_file.h"
#include "support/address.h"
#include "support/binary_file.h"
#include "support/crc32.h"
#include "support/text.h"
#include "support/timestamp.h"

using support::DateTimeRec;
using support::TruncateBytes;

namespace msgbase {

namespace {

int32_t NumberAt(const std::string& text, size_t position) {
  if (position >= text.size()) return 0;
  // Two digits, the usual case, read as TextToLong reads them.
  auto digit = [&](size_t at) { return text[at] >= '0' && text[at] <= '9'; };
  if (position + 2 <= text.size() && digit(position) && digit(position + 1)) {
    return (text[position] - '0') * 10 + (text[position + 1] - '0');
  }
  return support::TextToLong(text.substr(position, 2));
}

bool IsZero(const support::FidoAddress& a) {
  return a.zone == 0 && a.net == 0 && a.node == 0 && a.point == 0;
}

// The year of a date text's two digits: 80 to 99 are the 1900s.
uint16_t YearOfTwoDigits(int32_t digits) {
  return static_cast<uint16_t>(digits + (digits < 80 ? 2000 : 1900));
}

// The date and the time of day of the date written, from the "MM-DD-YY"
// and "HH:MM" texts.
void DateFromText(const std::string& date, DateTimeRec& rec) {
  rec.year = YearOfTwoDigits(NumberAt(date, 6));
  rec.month = static_cast<uint16_t>(NumberAt(date, 0));
  rec.day = static_cast<uint16_t>(NumberAt(date, 3));
}

void TimeFromText(const std::string& time, DateTimeRec& rec) {
  rec.hour = static_cast<uint16_t>(NumberAt(time, 0));
  rec.minute = static_cast<uint16_t>(NumberAt(time, 3));
}

// The same from a clock reading, without its texts: what reading back the
// texts PackedDateText and PackedTimeText make of it gives. Every field
// of a packed time is below 100, so its two digits are its value, and the
// year goes through its last two digits as the date text has them.
void DateFromClock(const DateTimeRec& clock, DateTimeRec& rec) {
  rec.year = YearOfTwoDigits(clock.year % 100);
  rec.month = clock.month;
  rec.day = clock.day;
}

void TimeFromClock(const DateTimeRec& clock, DateTimeRec& rec) {
  rec.hour = clock.hour;
  rec.minute = clock.minute;
}

}  // namespace

uint16_t JamMessageBase::SaveMessage() {
  if (line_flag_) {
    PutChar(kTextCr);
    PutChar(kTextLf);
  }
  if (compose_error_ != 0) {
    // The text could not be kept whole; storing what is left would lose the rest.
    DiscardSpill();
    status_ = compose_error_;
    return compose_error_;
  }
  header_.signature[0] = 'J';
  header_.signature[1] = 'A';
  header_.signature[2] = 'M';
  header_.signature[3] = 0;
  if (mail_kind_ == MailKind::kLocal) {
    header_.attribute |= kJamAttrTypeLocal;
  } else if (mail_kind_ == MailKind::kEcho) {
    header_.attribute |= kJamAttrTypeEcho;
  } else if (mail_kind_ == MailKind::kNet) {
    header_.attribute |= kJamAttrTypeNet;
  }
  header_.revision = 1;
  header_.date_processed =
      static_cast<uint32_t>(support::PackedToUnix(support::CurrentPackedTime()));
  header_.date_written = DateWritten();

  if (!LockBase()) {
    // Nothing was written; the composed text, spill and all, stays for
    // another try until the next message is begun or the object goes.
    status_ = kJamLockFailed;
    return kJamLockFailed;
  }
  uint32_t entries = 0;
  JamRepairs repairs;
  uint16_t code = MendTornTail(JamRecount::kWhenTraced, repairs, entries);
  int64_t number = BaseNumber() + entries;
  // A base numbered beyond what a message number can hold takes no more.
  if (code == 0 && number > std::numeric_limits<int32_t>::max()) code = kJamBadRecord;
  if (code == 0) {
    header_.msg_num = static_cast<uint32_t>(number);
    header_.text_len = static_cast<uint32_t>(text_count_);
    code = AppendText();
  }
  // The spill goes whatever happened to the text.
  DiscardSpill();
  uint32_t header_position = 0;
  if (code == 0) code = AppendHeader(header_position);
  // A process that asked for every name to lead to durable bytes (the
  // posting run, rvqmsg post) gets the message's text and header on the
  // disk before the counters and the index entry, its name, can be.
  const bool durable = dos::SyncBeforeNamingOn();
  if (code == 0 && durable) {
    code = dos::SyncFile(text_file_.handle);
    if (code == 0) code = dos::SyncFile(header_file_.handle);
    // Not counted, not indexed: the header is taken back as below.
    if (code != 0) TruncateBytes(header_file_, header_position);
  }
  if (code == 0) code = CommitMessage(entries, header_position, durable);
  if (code == 0 && lock_count_ == 1) {
    // The base header is on disk as it stands: not written again.
    lock_count_ = 0;
    // A failed unlock (a sync that failed on a shared file system) fails
    // the save: the message stays as written, but may not be on the server.
    status_ = support::UnlockRange(header_file_, 0, 1);
    return status_;
  }
  // Nested in the caller's lock, or failed with nothing counted: the unlock
  // writes the base header as it stands.
  UnlockBase();
  status_ = code;
  return code;
}

uint16_t JamMessageBase::CommitMessage(uint32_t entry_position, uint32_t header_position,
                                       bool durable) {
  // The count first, then the index entry: a cut between the two leaves a
  // count one ahead and the header past the last indexed one, the trace
  // that makes the next save count again (MendTornTail). The other order
  // would leave a count behind with no trace at all. A durable save puts a
  // barrier between the two.
  ++base_header_.active_msgs;
  ++base_header_.mod_counter;
  uint16_t code = WriteBaseHeader();
  if (code == 0 && durable) code = dos::SyncFile(header_file_.handle);
  if (code == 0) code = WriteIndexEntry(entry_position, header_position);
  if (code == 0) return 0;
  // Not saved: the counters as they were, and then, when they are back on
  // disk, the header taken back too (we hold the lock: nothing was appended
  // after it). If the counters cannot be put back, the header stays as the
  // trace by which the next save counts again.
  --base_header_.active_msgs;
  --base_header_.mod_counter;
  if (WriteBaseHeader() == 0) TruncateBytes(header_file_, header_position);
  return code;
}

uint32_t JamMessageBase::DateWritten() const {
  DateTimeRec written;
  const DateTimeRec clock = support::UnpackDateTime(compose_time_);
  if (date_from_clock_) {
    DateFromClock(clock, written);
  } else {
    DateFromText(date_text_, written);
  }
  if (time_from_clock_) {
    TimeFromClock(clock, written);
  } else {
    TimeFromText(time_text_, written);
  }
  written.second = 0;  // whole minutes
  return static_cast<uint32_t>(support::DateTimeToUnix(written));
}

uint16_t JamMessageBase::AppendText() {
  uint32_t offset = 0;
  uint16_t code = support::SeekToEnd(text_file_, offset);
  if (code != 0) return code;
  header_.text_offset = offset;
  if (spill_count_ == 0) {
    if (text_count_ > 0) {
      code =
          support::WriteRecords(text_file_, text_buffer_.get(), static_cast<uint16_t>(text_count_));
    }
    if (code == 0) {
      window_start_ = static_cast<int32_t>(offset);
      window_len_ = static_cast<uint32_t>(text_count_);
    }
    return code;
  }
  // A long text: what is still in the buffer joins the spill, which then
  // holds every character put and is written whole.
  code = SpillBufferedText();
  if (code != 0) return code;
  const uint32_t total = spill_.size();
  // The header must not claim text that is not there (a save tried again
  // after a failed one finds the spill emptied).
  if (total != static_cast<uint32_t>(text_count_)) return dos::kReadFault;
  for (uint32_t done = 0; code == 0 && done < total;) {
    const auto piece = static_cast<uint16_t>(std::min<uint32_t>(total - done, 0xFFFF));
    code = support::WriteRecordsAt(text_file_, offset + done, spill_.data() + done, piece);
    done += piece;
  }
  if (code != 0) {
    window_len_ = 0;
    return code;
  }
  // The window holds the end of the text, as reading it back would load it.
  const uint32_t tail = std::min(total, kJamTextBufferSize);
  std::memcpy(text_buffer_.get(), spill_.data() + (total - tail), tail);
  window_start_ = static_cast<int32_t>(offset + (total - tail));
  window_len_ = tail;
  return 0;
}

uint16_t JamMessageBase::AppendHeader(uint32_t& header_position) {
  if (!recipient_.empty()) AddSubfield(kJamSfRecipientName, recipient_);
  if (!sender_.empty()) AddSubfield(kJamSfSenderName, sender_);
  if (!subject_.empty()) {
    AddSubfield(GetFileReqFlag() ? kJamSfRequestedFile : kJamSfSubject, subject_);
  }
  if (!IsZero(dest_)) AddSubfield(kJamSfDestAddress, support::AddressToText(dest_));
  if (!IsZero(orig_)) AddSubfield(kJamSfOrigAddress, support::AddressToText(orig_));

  header_position = 0;
  uint16_t code = support::SeekToEnd(header_file_, header_position);
  if (code != 0) return code;
  EncodeJamMsgHeader(header_, header_buffer_.get());
  code = support::WriteRecords(header_file_, header_buffer_.get(),
                               static_cast<uint16_t>(kJamMsgHeaderSize + header_.subfield_len));
  // A header written in part is taken back so that tools that walk the
  // header file do not meet a message that is not in the base. We hold the
  // lock, so nothing was appended after it. If that fails too, the header
  // stays unreferenced, like a text whose save failed.
  if (code != 0) TruncateBytes(header_file_, header_position);
  return code;
}

uint16_t JamMessageBase::WriteIndexEntry(uint32_t entry_position, uint32_t header_position) {
  JamIndexEntry entry;
  entry.user_crc = support::JamNameCrc(recipient_);
  entry.header_offset = header_position;
  uint8_t raw[kJamIndexEntrySize];
  EncodeJamIndexEntry(entry, raw);
  return support::WriteRecordsAt(index_file_, entry_position, raw, 1);
}

}  // namespace msgbase
