// Reading a *.MSG message: loading its header, the getters, and the text
// character by character or line by line.
#include <algorithm>
#include <cstdint>

#include "msgbase/fido/fido_message_base.h"
#include "msgbase/fido/msg_date.h"
#include "support/file_access.h"
#include "support/text.h"

namespace {

constexpr size_t kMaxKludgeChars = 255;
constexpr uint16_t kMaxLineChars = 254;
constexpr uint16_t kLineChunk = 255;

}  // namespace

void FidoMessageBase::ReadHeader() {
  direct_ = false;
  if (reading_) CloseReadFile();
  if (composing_) DiscardComposeFile();
  line_flag_ = false;
  const std::string name = CurrentFileName();
  status_ = FileExists(name) ? 0 : kFidoNoMessageFile;
  if (status_ == 0) {
    // A message that may not be written (a read-only file, another tool
    // holding it) is still read; its setters then change nothing.
    if (file_->OpenBuffered(name, kOpenReadWriteDenyNone) ||
        (FileExists(name) && file_->OpenBuffered(name, kOpenReadOnlyDenyNone))) {
      reading_ = true;
    } else {
      status_ = kFidoOpenFailed;
    }
  }
  at_text_end_ = false;
  text_end_ = status_ == 0 ? file_->BufferedLength() : 0;
  msg_id_.clear();
  dest_.node = ReadHeaderWord(msg::kDestNodeOffset);
  orig_.node = ReadHeaderWord(msg::kOrigNodeOffset);
  orig_.net = ReadHeaderWord(msg::kOrigNetOffset);
  dest_.net = ReadHeaderWord(msg::kDestNetOffset);
  // Zones come from the default and INTL, points from TOPT and FMPT.
  dest_.zone = default_zone_;
  orig_.zone = default_zone_;
  dest_.point = 0;
  orig_.point = 0;
  text_pos_ = msg::kHeaderSize;
  if (status_ != 0) {
    date_text_.clear();
    time_text_.clear();
    return;
  }
  if (!ParseHeaderDate()) {
    date_text_ = msg::kUnreadableDate;
    time_text_ = msg::kUnreadableTime;
  }
  ScanKludgeLines();
  text_pos_ = msg::kHeaderSize;
  at_text_end_ = false;
  line_flag_ = false;
}

// Walks the whole text once: every line ended by a CR goes to the kludge
// parsers (cut to 255 characters), and the first NUL marks the text end.
void FidoMessageBase::ScanKludgeLines() {
  std::string line;
  int32_t pos = msg::kHeaderSize;
  uint8_t chunk[512];
  for (;;) {
    uint16_t got = 0;
    if (!ReadBytesAt(pos, chunk, sizeof chunk, got) || got == 0) return;  // end of file
    for (uint16_t i = 0; i < got; ++i) {
      const char c = static_cast<char>(chunk[i]);
      if (c == 0) {
        text_end_ = pos + i;
        return;
      }
      if (c == kTextCr) {
        ParseKludgeLine(line);
        line.clear();
      } else if (line.size() < kMaxKludgeChars) {
        line.push_back(c);
      }
    }
    if (pos > INT32_MAX - got) return;  // no text reaches that far
    pos += got;
  }
}

bool FidoMessageBase::ParseHeaderDate() {
  return msg::ParseDateField(ReadHeaderText(msg::kDateTimeOffset, msg::kDateTimeSize), date_text_,
                             time_text_);
}

void FidoMessageBase::BeginTextRead() {
  text_pos_ = msg::kHeaderSize;
  at_text_end_ = false;
  line_flag_ = false;
}

void FidoMessageBase::SkipKludgeStart() {
  char c = 0;
  uint16_t got = 0;
  if (text_pos_ < text_end_ && ReadBytesAt(text_pos_, &c, 1, got) && got == 1 && c == kTextLf) {
    ++text_pos_;
  }
  if (text_pos_ < text_end_ && ReadBytesAt(text_pos_, &c, 1, got) && got == 1 && c == kKludgeMark) {
    ++text_pos_;
  }
}

char FidoMessageBase::ReadChar() {
  uint8_t b = 0;
  uint16_t got = 0;
  if (text_pos_ >= text_end_ || !ReadBytesAt(text_pos_, &b, 1, got) || got != 1 || b == 0) {
    at_text_end_ = true;
    return '\0';
  }
  ++text_pos_;
  return static_cast<char>(b);
}

bool FidoMessageBase::AtTextEnd() { return at_text_end_; }

std::string FidoMessageBase::ReadLine(uint16_t max_len) {
  // A limit of 0 could never take a byte and so never move on.
  const size_t limit = std::clamp<uint16_t>(max_len, 1, kMaxLineChars);
  bool was_cut = line_flag_;
  line_flag_ = true;
  const int32_t start = text_pos_;
  if (text_pos_ >= text_end_) {
    at_text_end_ = true;
    return std::string();
  }
  // The chunk stops at the text end: bytes after the ending NUL are no text.
  uint8_t chunk[kLineChunk];
  const uint16_t want =
      static_cast<uint16_t>(std::min<int64_t>(kLineChunk, int64_t{text_end_} - text_pos_));
  uint16_t got = 0;
  if (!ReadBytesAt(text_pos_, chunk, want, got) || got == 0) {
    at_text_end_ = true;  // the file ends before the text end it had
    return std::string();
  }
  std::string line;
  bool ended = false;
  size_t break_len = 0;    // length of the line up to its last blank
  int32_t break_next = 0;  // offset just after that blank
  uint16_t i = 0;
  for (; i < got && line.size() < limit && !ended; ++i) {
    const char c = static_cast<char>(chunk[i]);
    if (c == 0 || c == kTextLf) continue;
    if (c == kTextCr) {
      ended = true;
      line_flag_ = false;
    } else if (c == kTextSoftCr) {
      ended = true;
    } else if (c == ' ') {
      if (was_cut && line.empty()) {
        was_cut = false;  // the blank a continued line starts with goes once
      } else {
        line.push_back(' ');
        break_len = line.size();
        break_next = start + i + 1;
      }
    } else {
      line.push_back(c);
    }
  }
  text_pos_ = start + i;
  if (!ended && line.size() >= limit && break_len > 0) {
    line.resize(break_len);
    text_pos_ = break_next;
  }
  // Reaching the limit with no blank, the line is cut there: the rest comes
  // with the next call, so the text always moves on.
  return TrimRightChar(line, ' ');
}

std::string FidoMessageBase::GetMsgIdText() { return msg_id_; }

std::string FidoMessageBase::GetSenderName() {
  return ReadHeaderText(msg::kSenderOffset, msg::kNameChars);
}

std::string FidoMessageBase::GetRecipientName() {
  return ReadHeaderText(msg::kRecipientOffset, msg::kNameChars);
}

std::string FidoMessageBase::GetSubjectText() {
  return ReadHeaderText(msg::kSubjectOffset, msg::kSubjectChars);
}

uint16_t FidoMessageBase::GetCostValue() { return ReadHeaderWord(msg::kCostOffset); }
std::string FidoMessageBase::GetDateText() { return date_text_; }
std::string FidoMessageBase::GetTimeText() { return time_text_; }
int32_t FidoMessageBase::GetReplyToNum() { return ReadHeaderWord(msg::kReplyToOffset); }
int32_t FidoMessageBase::GetFirstReplyNum() { return ReadHeaderWord(msg::kFirstReplyOffset); }
void FidoMessageBase::GetOrigAddress(FidoAddress& address) { address = orig_; }
void FidoMessageBase::GetDestAddress(FidoAddress& address) { address = dest_; }

bool FidoMessageBase::GetLocalFlag() { return GetAttributeBit(msg::kAttrLocal); }
bool FidoMessageBase::GetHoldFlag() { return GetAttributeBit(msg::kAttrHold); }
bool FidoMessageBase::GetCrashFlag() { return GetAttributeBit(msg::kAttrCrash); }
bool FidoMessageBase::GetDirectFlag() { return direct_; }
bool FidoMessageBase::GetKillSentFlag() { return GetAttributeBit(msg::kAttrKillSent); }
bool FidoMessageBase::GetSentFlag() { return GetAttributeBit(msg::kAttrSent); }
bool FidoMessageBase::GetFileAttachFlag() { return GetAttributeBit(msg::kAttrFileAttach); }
bool FidoMessageBase::GetReceiptReqFlag() { return GetAttributeBit(msg::kAttrReceiptReq); }
bool FidoMessageBase::GetAuditReqFlag() { return GetAttributeBit(msg::kAttrAuditReq); }
bool FidoMessageBase::GetIsReceiptFlag() { return GetAttributeBit(msg::kAttrIsReceipt); }
bool FidoMessageBase::GetFileReqFlag() { return GetAttributeBit(msg::kAttrFileRequest); }
bool FidoMessageBase::GetReceivedFlag() { return GetAttributeBit(msg::kAttrReceived); }
bool FidoMessageBase::GetPrivateFlag() { return GetAttributeBit(msg::kAttrPrivate); }
bool FidoMessageBase::GetDeletedFlag() { return !FileExists(CurrentFileName()); }
bool FidoMessageBase::GetUnscannedFlag() { return true; }

int32_t FidoMessageBase::GetTextPosition() { return text_pos_; }
void FidoMessageBase::SetTextPosition(int32_t position) { text_pos_ = position; }
