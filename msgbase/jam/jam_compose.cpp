// Composing a JAM message: the reset, the text with its spill into memory for
// long texts, and kludge lines turned into header subfields.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "msgbase/jam/jam_message_base.h"
#include "support/crc32.h"
#include "support/timestamp.h"

namespace msgbase {

namespace {

// The text without the characters ch at its start.
std::string_view SkipLeading(std::string_view text, char ch) {
  const size_t start = text.find_first_not_of(ch);
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The text without blanks at either end.
std::string_view TrimBlanks(std::string_view text) {
  text = SkipLeading(text, ' ');
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The data of a kludge after its keyword: leading colons, then blanks at both
// ends removed, cut to limit.
std::string_view KludgeData(std::string_view rest, size_t limit) {
  return TrimBlanks(SkipLeading(rest, ':')).substr(0, limit);
}

}  // namespace

void JamMessageBase::BeginNewMessage() {
  DiscardSpill();
  text_count_ = 0;
  spill_count_ = 0;
  compose_error_ = 0;
  text_pos_ = 0;
  // The header buffer is not cleared: the save writes only the bytes it
  // encodes there, and nothing reads subfields while header_loaded_ is 0.
  header_ = JamMsgHeader{};
  std::memset(header_.signature, 0, sizeof header_.signature);
  header_.revision = 0;
  header_.msgid_crc = kJamNoCrc;
  header_.reply_crc = kJamNoCrc;
  header_.password_crc = kJamNoCrc;
  header_loaded_ = 0;
  loaded_number_ = 0;
  recipient_.clear();
  sender_.clear();
  subject_.clear();
  dest_ = support::FidoAddress{};
  orig_ = support::FidoAddress{};
  // One reading of the clock, so that the date and the time belong together;
  // their texts are made only when asked for.
  compose_time_ = support::CurrentPackedTime();
  date_from_clock_ = true;
  time_from_clock_ = true;
  // The text buffer now holds composed characters, not a window of the file.
  window_start_ = kNoTextWindow;
  window_len_ = 0;
}

void JamMessageBase::PutChar(char ch) {
  if (ch == kTextCr) {
    line_flag_ = false;
  } else if (ch != kTextLf) {
    line_flag_ = true;
  }
  window_len_ = 0;
  if (text_count_ - spill_count_ >= static_cast<int32_t>(kJamTextKeep)) {
    if (compose_error_ == 0) {
      uint16_t code = SpillBufferedText();
      if (code != 0) {
        compose_error_ = code;
        status_ = code;
        DiscardSpill();
      }
    }
    // After a failed spill the message cannot be stored whole; the save
    // answers the error, so the rest is not kept.
    if (compose_error_ != 0) return;
  }
  text_buffer_[static_cast<size_t>(text_count_ - spill_count_)] = static_cast<uint8_t>(ch);
  ++text_count_;
  text_pos_ = text_count_;
}

// What PutChar does for each character, a run at a time: the part that fits
// below the spill point is copied at once; the character that meets it goes
// through PutChar, which spills (or, after a failed spill, drops it).
void JamMessageBase::PutText(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const int32_t room = static_cast<int32_t>(kJamTextKeep) - (text_count_ - spill_count_);
    if (room <= 0) {
      PutChar(text[at++]);
      continue;
    }
    const size_t n = std::min(static_cast<size_t>(room), text.size() - at);
    std::memcpy(text_buffer_.get() + (text_count_ - spill_count_), text.data() + at, n);
    // The line flag as the run's last CR or other non-LF character leaves it.
    for (size_t i = at + n; i > at; --i) {
      const char ch = text[i - 1];
      if (ch == kTextCr) {
        line_flag_ = false;
        break;
      }
      if (ch != kTextLf) {
        line_flag_ = true;
        break;
      }
    }
    window_len_ = 0;
    text_count_ += static_cast<int32_t>(n);
    text_pos_ = text_count_;
    at += n;
  }
}

void JamMessageBase::PutLine(const std::string& text) {
  // A line that fits below the spill point with its CR, the usual one, is
  // copied at once; it ends the line.
  const auto used = static_cast<size_t>(text_count_ - spill_count_);
  if (used + text.size() < kJamTextKeep) {
    uint8_t* const at = text_buffer_.get() + used;
    // Message bytes, not a C string: the CR ends them.
    std::memcpy(at, text.data(), text.size());  // NOLINT(bugprone-not-null-terminated-result)
    at[text.size()] = static_cast<uint8_t>(kTextCr);
    line_flag_ = false;
    window_len_ = 0;
    text_count_ += static_cast<int32_t>(text.size() + 1);
    text_pos_ = text_count_;
    return;
  }
  PutText(text);
  PutChar(kTextCr);
}

uint16_t JamMessageBase::SpillBufferedText() {
  const auto count = static_cast<uint32_t>(text_count_ - spill_count_);
  if (!spill_.Append(text_buffer_.get(), count)) return kJamNoBlock;
  spill_count_ += static_cast<int32_t>(count);
  return 0;
}

void JamMessageBase::DiscardSpill() { spill_.Clear(); }

void JamMessageBase::AddSubfield(uint16_t id, std::string_view data) {
  uint64_t total = static_cast<uint64_t>(header_.subfield_len) + kJamSubfieldHeadSize + data.size();
  if (total >= kJamSubfieldRoom) return;  // the header has no room left for it
  uint8_t* at = header_buffer_.get() + kJamMsgHeaderSize + header_.subfield_len;
  JamSubfield head;
  head.id = id;
  head.length = static_cast<uint32_t>(data.size());
  EncodeJamSubfield(head, at);
  if (!data.empty()) std::memcpy(at + kJamSubfieldHeadSize, data.data(), data.size());
  header_.subfield_len = static_cast<uint32_t>(total);
}

// Read in place: a kludge costs no copies of its text.
void JamMessageBase::PutKludge(const std::string& kludge) {
  std::string_view line = kludge;
  if (!line.empty() && line[0] == kKludgeMark) line.remove_prefix(1);
  if (line.starts_with("PID")) {
    AddSubfield(kJamSfPid, KludgeData(line.substr(3), 40));
  } else if (line.starts_with("MSGID")) {
    std::string_view data = KludgeData(line.substr(5), 100);
    AddSubfield(kJamSfMsgId, data);
    header_.msgid_crc = support::JamNameCrc(std::string(data));
  } else if (line.starts_with("INTL") || line.starts_with("TOPT") || line.starts_with("FMPT")) {
    // The addresses travel in the address subfields.
  } else if (line.starts_with("REPLY")) {
    // Taken after the keyword like MSGID, so that "REPLY:" without a blank
    // loses nothing of its data.
    std::string_view data = KludgeData(line.substr(5), 100);
    AddSubfield(kJamSfReplyId, data);
    header_.reply_crc = support::JamNameCrc(std::string(data));
  } else if (line.starts_with("PATH")) {
    AddSubfield(kJamSfPath, KludgeData(line.substr(4), std::string_view::npos));
  } else {
    AddSubfield(kJamSfOtherKludge, TrimBlanks(line));
  }
}

}  // namespace msgbase
