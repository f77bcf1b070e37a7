// Reading a JAM message: the header with its subfields turned into header
// fields and kludge lines, then the text, character by character or line by
// line, from the kludge lines on into the message text. Damaged records end
// in a status, never in a read outside a buffer or an endless text.
#include <algorithm>
#include <limits>

#include "msgbase/jam/jam_message_base.h"
#include "platform/dos_file.h"
#include "platform/restrict_warning.h"
#include "support/address.h"
#include "support/binary_file.h"
#include "support/date_time.h"
#include "support/text.h"
#include "support/timestamp.h"

using support::FidoAddress;

namespace msgbase {

namespace {

// The most a line reserves before its first character.
constexpr size_t kLineReserve = 4096;

constexpr uint32_t kSubfieldWalkLimit = 3999;

// The text bytes ReadLine takes into a line as they stand: all but those it
// drops (NUL, LF) and those it ends a line at (CR, soft CR).
struct KeptTextBytes {
  bool kept[256];
  constexpr KeptTextBytes() : kept() {
    for (bool& k : kept) k = true;
    for (char ch : {'\0', kTextLf, kTextCr, kTextSoftCr}) kept[static_cast<uint8_t>(ch)] = false;
  }
};
constexpr KeptTextBytes kKeptText;

// The MSGID of the header read last, by whichever JAM base read it.
std::string& LastMsgIdText() {
  static std::string text;
  return text;
}

}  // namespace

std::string JamMessageBase::GetMsgIdText() { return LastMsgIdText(); }

void JamMessageBase::ClearReadFields() {
  LastMsgIdText().clear();
  sender_.clear();
  recipient_.clear();
  subject_.clear();
  date_text_.clear();
  time_text_.clear();
  date_from_clock_ = false;
  time_from_clock_ = false;
  // A message without address subfields has no address, not the last one's.
  orig_ = FidoAddress{};
  dest_ = FidoAddress{};
  kludge_text_.clear();
}

uint16_t JamMessageBase::LoadHeaderAt(uint32_t offset) {
  uint16_t got = 0;
  uint16_t code = support::ReadRecordsAt(header_file_, offset, header_buffer_.get(),
                                         static_cast<uint16_t>(kJamHeaderBufferSize), got);
  header_loaded_ = code == 0 ? got : 0;
  loaded_number_ = 0;
  if (code == 0 && got < kJamMsgHeaderSize) code = dos::kReadFault;  // the offset lies past the end
  if (code == 0 && !HasJamSignature(header_buffer_.get())) code = kJamBadRecord;
  if (code != 0) {
    header_ = JamMsgHeader{};
    header_loaded_ = 0;
    return code;
  }
  DecodeJamMsgHeader(header_buffer_.get(), header_);
  return 0;
}

uint32_t JamMessageBase::LoadedSubfieldBytes() const {
  if (header_loaded_ < kJamMsgHeaderSize) return 0;
  return std::min(header_.subfield_len, header_loaded_ - kJamMsgHeaderSize);
}

void JamMessageBase::AddKludgeLine(const std::string& line) {
  // A line that does not fit is cut, but always keeps room for its CR: a
  // line without it would run on into the first line of the text.
  for (char ch : line) {
    if (kludge_text_.size() < kJamKludgeRoom - 1) kludge_text_ += ch;
  }
  if (kludge_text_.size() <= kJamKludgeRoom - 1) kludge_text_ += kTextCr;
}

void JamMessageBase::InterpretSubfields() {
  JamSubfieldWalk walk(header_buffer_.get() + kJamMsgHeaderSize, LoadedSubfieldBytes(),
                       std::min(kSubfieldWalkLimit, header_.subfield_len));
  JamSubfield head;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  while (walk.Next(head, data, length)) {
    auto text = [&](uint32_t limit) {
      return std::string(reinterpret_cast<const char*>(data), std::min(length, limit));
    };
    switch (head.id) {
      case kJamSfOrigAddress:
        // An address that does not read keeps what could be read of it.
        support::TextToAddress(text(128), FidoAddress{}, orig_);
        break;
      case kJamSfDestAddress:
        support::TextToAddress(text(128), FidoAddress{}, dest_);
        break;
      case kJamSfSenderName:
        sender_ = text(65);
        break;
      case kJamSfRecipientName:
        recipient_ = text(65);
        break;
      case kJamSfMsgId:
        LastMsgIdText() = text(240);
        AddKludgeLine("\x01MSGID: " + text(240));
        break;
      case kJamSfReplyId:
        AddKludgeLine("\x01REPLY: " + text(240));
        break;
      case kJamSfSubject:
        subject_ = text(100);
        break;
      case kJamSfPid:
        AddKludgeLine("\x01PID: " + text(240));
        break;
      case kJamSfVia:
        AddKludgeLine("\x01Via " + text(240));
        break;
      case kJamSfAttachedFile:
        if (GetFileAttachFlag()) subject_ = text(100);
        break;
      case kJamSfRequestedFile:
        if (GetFileReqFlag()) subject_ = text(100);
        break;
      case kJamSfOtherKludge:
        RVQ_RESTRICT_WARNING_OFF
        AddKludgeLine("\x01" + text(240));
        RVQ_RESTRICT_WARNING_ON
        break;
      case kJamSfSeenBy:
        AddKludgeLine("SEEN-BY: " + text(240));
        break;
      case kJamSfPath:
        AddKludgeLine("\x01PATH: " + text(240));
        break;
      case kJamSfFlags:
        AddKludgeLine(
            "\x01"
            "FLAGS: " +
            text(240));
        break;
      default:
        break;  // not ours to show
    }
  }
}

void JamMessageBase::ReadHeader() {
  status_ = 0;
  line_flag_ = false;
  loaded_number_ = 0;
  ClearReadFields();
  if (!PositionValid()) return;
  JamIndexEntry entry;
  uint16_t code = FetchIndexEntry(current_, entry);
  if (code == 0) code = LoadHeaderAt(entry.header_offset);
  if (code != 0) {
    // Nothing of the header read before may stand for this message.
    header_ = JamMsgHeader{};
    header_loaded_ = 0;
    status_ = code;
    return;
  }
  loaded_number_ = current_;
  support::DateTimeRec written;
  support::UnixToDateTime(static_cast<int32_t>(header_.date_written), written);
  date_text_ = support::FormatDateTime(written, "MM-DD-YY");
  time_text_ = support::FormatDateTime(written, "HH:II");
  InterpretSubfields();
}

void JamMessageBase::BeginTextRead() {
  line_flag_ = false;
  if (header_.text_offset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    // A text offset no position can reach: the message reads as empty.
    status_ = kJamBadRecord;
    text_start_ = 0;
    text_end_ = -1;
  } else {
    text_start_ = static_cast<int32_t>(header_.text_offset);
    int64_t end = static_cast<int64_t>(header_.text_offset) + header_.text_len - 1;
    text_end_ =
        static_cast<int32_t>(std::min<int64_t>(end, std::numeric_limits<int32_t>::max() - 1));
  }
  text_pos_ = kludge_text_.empty() ? text_start_ : -static_cast<int32_t>(kludge_text_.size());
}

char JamMessageBase::ReadChar() {
  if (text_pos_ < 0) {
    int64_t at = static_cast<int64_t>(kludge_text_.size()) + text_pos_;
    char ch = at >= 0 ? kludge_text_[static_cast<size_t>(at)] : '\0';
    if (++text_pos_ == 0) text_pos_ = text_start_;
    return ch;
  }
  int64_t window_end = static_cast<int64_t>(window_start_) + window_len_;
  if (text_pos_ < window_start_ || text_pos_ >= window_end) {
    int32_t start = std::max(text_pos_ - 80, 0);
    uint16_t got = 0;
    uint16_t code =
        support::ReadRecordsAt(text_file_, static_cast<uint32_t>(start), text_buffer_.get(),
                               static_cast<uint16_t>(kJamTextBufferSize), got);
    window_start_ = start;
    window_len_ = code == 0 ? got : 0;
    if (code != 0) status_ = code;
    window_end = static_cast<int64_t>(window_start_) + window_len_;
  }
  if (text_pos_ >= window_end) {
    // The text file ends (or cannot be read) before the text does: the text
    // ends here, so that no reader runs on through bytes that are not there.
    if (status_ == 0) status_ = dos::kReadFault;
    if (text_end_ >= text_pos_) text_end_ = text_pos_ - 1;
    return 0;
  }
  char ch = static_cast<char>(text_buffer_[static_cast<size_t>(text_pos_ - window_start_)]);
  if (text_pos_ < std::numeric_limits<int32_t>::max()) ++text_pos_;
  return ch;
}

bool JamMessageBase::AtTextEnd() {
  return text_pos_ >= 0 && (text_pos_ > text_end_ || text_pos_ < text_start_);
}

std::string JamMessageBase::ReadLine(uint16_t max_len) {
  // Every call takes at least one character, so a reader always gets on.
  if (max_len == 0) max_len = 1;
  bool continued = line_flag_;
  line_flag_ = true;
  std::string line;
  // Room for the whole line at once (a large limit is not taken at its word).
  line.reserve(std::min<size_t>(max_len, kLineReserve));
  bool ended = false;
  size_t blank_len = 0;     // length of the line up to and with its last blank
  int32_t after_blank = 0;  // position just after that blank
  bool have_blank = false;
  // One character taken, text_pos_ already past it.
  auto take = [&](char ch) {
    if (ch == 0 || ch == kTextLf) return;
    if (ch == kTextCr) {
      line_flag_ = false;
      ended = true;
    } else if (ch == kTextSoftCr) {
      ended = true;
    } else if (ch == ' ') {
      if (continued && line.empty()) {
        continued = false;  // the blank the line was cut at
      } else {
        line += ch;
        have_blank = true;
        blank_len = line.size();
        after_blank = text_pos_;
      }
    } else {
      line += ch;
    }
  };
  while (!ended && line.size() < max_len && !AtTextEnd()) {
    // Inside the text and the window (AtTextEnd said the position is in the
    // text): the characters are taken from the buffer directly, a run of
    // plain ones at a time, as ReadChar would give them one by one.
    const int64_t window_end = static_cast<int64_t>(window_start_) + window_len_;
    if (text_pos_ < window_start_ || text_pos_ >= window_end) {
      take(ReadChar());  // the kludge text, or the window reloaded
      continue;
    }
    const uint8_t* at = text_buffer_.get() + (text_pos_ - window_start_);
    const int64_t stop = std::min<int64_t>(window_end, static_cast<int64_t>(text_end_) + 1);
    const uint8_t* const end = at + (stop - text_pos_);
    while (at < end && !ended && line.size() < max_len) {
      if (continued && line.empty() && *at == ' ') {
        ++text_pos_;
        take(static_cast<char>(*at++));  // dropped: the blank the line was cut at
        continue;
      }
      // A run of bytes kept as they are, blanks among them; the last blank
      // is where the line may be cut.
      const uint8_t* run = at;
      const uint8_t* const run_end =
          at + std::min(static_cast<size_t>(end - at), max_len - line.size());
      while (run < run_end && kKeptText.kept[*run]) ++run;
      const size_t before = line.size();
      line.append(reinterpret_cast<const char*>(at), static_cast<size_t>(run - at));
      for (const uint8_t* blank = run; blank > at; --blank) {
        if (blank[-1] == ' ') {
          have_blank = true;
          blank_len = before + static_cast<size_t>(blank - at);
          after_blank = text_pos_ + static_cast<int32_t>(blank - at);
          break;
        }
      }
      text_pos_ += static_cast<int32_t>(run - at);
      at = run;
      if (at == end || line.size() >= max_len) break;
      ++text_pos_;
      take(static_cast<char>(*at++));
    }
  }
  if (!ended && !AtTextEnd() && line.size() >= max_len && have_blank) {
    // Cut after the last blank; the next line starts with the next word.
    line.resize(blank_len);
    text_pos_ = after_blank;
  }
  // Without a blank the line is the max_len characters, also on a continued
  // line: a word longer than a line is cut where the line is full. Trailing
  // blanks go (in place: npos + 1 is 0, a line of blanks ends empty).
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

}  // namespace msgbase
