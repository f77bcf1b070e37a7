// Reading a *.MSG message: loading its header, the getters, and the text
// character by character or line by line.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "msgbase/fido/fido_message_base.h"
#include "msgbase/fido/msg_date.h"
#include "support/file_access.h"
#include "support/text.h"

using support::FileExists;

namespace msgbase {

namespace {

constexpr size_t kMaxKludgeChars = 255;
constexpr uint16_t kMaxLineChars = 254;
constexpr uint16_t kLineChunk = 255;

// The line reader takes every byte into a line as it is, but NUL and LF
// (skipped), CR and the soft return (line ends).
bool IsLineByte(char c) { return c != 0 && c != kTextLf && c != kTextCr && c != kTextSoftCr; }

// The first byte from p on, before end, that the line reader does not take
// as it is; end when there is none.
const char* EndOfLineBytes(const char* p, const char* end) {
  for (char stop : {kTextCr, '\0', kTextLf, kTextSoftCr}) {
    if (const void* found = std::memchr(p, stop, static_cast<size_t>(end - p))) {
      end = static_cast<const char*>(found);
    }
  }
  return end;
}

}  // namespace

void FidoMessageBase::ReadHeader() {
  direct_ = false;
  if (reading_) CloseReadFile();
  if (composing_) DiscardComposeFile();
  line_flag_ = false;
  const std::string name = CurrentFileName();
  // The open answers whether the file is there, and brings the first window
  // with it. Only when it fails are the existence tests asked.
  status_ = 0;
  if (!file_->OpenExistingBuffered(name, support::kOpenReadWriteDenyNone)) {
    // A message that may not be written (a read-only file, another tool
    // holding it) is still read, opened for reading only; its setters then
    // change nothing.
    if (!FileExists(name)) {
      status_ = kFidoNoMessageFile;
    } else if (!FileExists(name) || !file_->OpenBuffered(name, support::kOpenReadOnlyDenyNone)) {
      status_ = kFidoOpenFailed;
    }
  }
  if (status_ == 0) reading_ = true;
  at_text_end_ = false;
  text_end_ = status_ == 0 ? file_->KnownLength() : 0;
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

// Walks the whole text once: every line ended by a CR that can be a kludge
// line goes to the kludge parsers (cut to 255 characters), and the first
// NUL marks the text end. The parsers act only on a line that starts with
// ^A, after one LF at most; any other line is passed over to its end
// without being collected.
void FidoMessageBase::ScanKludgeLines() {
  enum class Line { kStart, kAfterLf, kKludge, kOther } state = Line::kStart;
  std::string line;
  int32_t pos = msg::kHeaderSize;
  char chunk[512];
  for (;;) {
    uint16_t got = 0;
    if (!ReadBytesAt(pos, chunk, sizeof chunk, got) || got == 0) return;  // end of file
    for (uint16_t i = 0; i < got; ++i) {
      if (state == Line::kOther) {
        // On to the end of the line or of the text, whichever comes first.
        const size_t left = got - i;
        const void* cr = std::memchr(chunk + i, kTextCr, left);
        size_t span = cr ? static_cast<size_t>(static_cast<const char*>(cr) - (chunk + i)) : left;
        if (const void* nul = std::memchr(chunk + i, 0, span)) {
          span = static_cast<size_t>(static_cast<const char*>(nul) - (chunk + i));
        }
        i = static_cast<uint16_t>(i + span);
        if (i == got) break;
      }
      const char c = chunk[i];
      if (c == 0) {
        text_end_ = pos + i;
        return;
      }
      if (c == kTextCr) {
        if (state == Line::kKludge) ParseKludgeLine(line);
        line.clear();
        state = Line::kStart;
        continue;
      }
      if (state == Line::kStart && c == kTextLf) {
        state = Line::kAfterLf;
      } else if (state != Line::kKludge) {
        state = c == kKludgeMark ? Line::kKludge : Line::kOther;
      }
      if (state != Line::kOther && line.size() < kMaxKludgeChars) line.push_back(c);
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
  char chunk[kLineChunk];
  const uint16_t want =
      static_cast<uint16_t>(std::min<int64_t>(kLineChunk, int64_t{text_end_} - text_pos_));
  uint16_t got = 0;
  if (!ReadBytesAt(text_pos_, chunk, want, got) || got == 0) {
    at_text_end_ = true;  // the file ends before the text end it had
    return std::string();
  }
  std::string line;
  bool ended = false;
  int dropped_at = -1;  // where the blank a continued line starts with went
  uint16_t i = 0;
  for (; i < got && line.size() < limit && !ended; ++i) {
    const char c = chunk[i];
    if (c == ' ' && was_cut && line.empty()) {
      was_cut = false;  // the blank a continued line starts with goes once
      dropped_at = i;
    } else if (IsLineByte(c)) {
      // The whole run of bytes the line takes as they are, as far as it has
      // room.
      const char* const run = chunk + i;
      const char* const stop = run + std::min<size_t>(got - i, limit - line.size());
      const size_t count = static_cast<size_t>(EndOfLineBytes(run, stop) - run);
      line.append(run, count);
      i = static_cast<uint16_t>(i + count - 1);
    } else if (c == kTextCr) {
      ended = true;
      line_flag_ = false;
    } else if (c == kTextSoftCr) {
      ended = true;
    }  // NUL and LF are skipped
  }
  text_pos_ = start + i;
  if (!ended && line.size() >= limit) {
    // Full before its end: cut after the last blank the line took, if any,
    // and go on from there.
    int at = i - 1;
    size_t after = 0;  // line bytes after that blank
    for (; at >= 0 && chunk[static_cast<size_t>(at)] != ' '; --at) {
      if (IsLineByte(chunk[static_cast<size_t>(at)])) ++after;
    }
    if (at >= 0 && at != dropped_at) {
      line.resize(line.size() - after);
      text_pos_ = start + at + 1;
    }
  }
  // Reaching the limit with no blank, the line is cut there: the rest comes
  // with the next call, so the text always moves on.
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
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
void FidoMessageBase::GetOrigAddress(support::FidoAddress& address) { address = orig_; }
void FidoMessageBase::GetDestAddress(support::FidoAddress& address) { address = dest_; }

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

}  // namespace msgbase
