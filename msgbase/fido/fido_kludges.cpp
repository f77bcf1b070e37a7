// The kludge lines a *.MSG message carries for what its header cannot hold:
// INTL (zones), TOPT and FMPT (points), FLAGS DIR (direct) and MSGID.
// Keywords are compared in upper case; words are counted as ExtractWord
// counts them, word 1 being the keyword.
#include "msgbase/fido/fido_message_base.h"
#include "platform/dos_text.h"
#include "support/text.h"

using support::ExtractWord;
using support::TrimChar;

namespace msgbase {

namespace {

constexpr size_t kMaxMsgIdChars = 255;

// The first length characters of line, in upper case, are keyword.
bool HasKeyword(const std::string& line, const char* keyword, size_t length) {
  if (line.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (dos::UpperAsciiChar(line[i]) != keyword[i]) return false;
  }
  return true;
}

// The number before the first ':' of an address word; 0 when there is none.
uint16_t ZoneOfWord(const std::string& word) {
  const std::string w = TrimChar(word, ' ');
  const size_t colon = w.find(':');
  if (colon == std::string::npos) return 0;
  return static_cast<uint16_t>(support::TextToLong(w.substr(0, colon)));
}

}  // namespace

void FidoMessageBase::ParseKludgeLine(const std::string& line) {
  std::string rest = line;
  if (!rest.empty() && rest[0] == kTextLf) rest.erase(0, 1);
  if (rest.empty() || rest[0] != kKludgeMark) return;
  rest.erase(0, 1);
  ParseIntlLine(rest);
  ParsePointLines(rest);
  ParseFlagsLine(rest);
  ParseMsgIdLine(rest);
}

void FidoMessageBase::ParseIntlLine(const std::string& line) {
  if (!HasKeyword(line, "INTL", 4)) return;
  dest_.zone = ZoneOfWord(ExtractWord(line, 2));
  orig_.zone = ZoneOfWord(ExtractWord(line, 3));
}

void FidoMessageBase::ParsePointLines(const std::string& line) {
  int32_t point = 0;
  if (HasKeyword(line, "TOPT", 4) && support::TryTextToLong(ExtractWord(line, 2), point)) {
    dest_.point = static_cast<uint16_t>(point);
  } else if (HasKeyword(line, "FMPT", 4) && support::TryTextToLong(ExtractWord(line, 2), point)) {
    orig_.point = static_cast<uint16_t>(point);
  }
}

void FidoMessageBase::ParseFlagsLine(const std::string& line) {
  if (HasKeyword(line, "FLAGS", 5) && support::UpperText(line).find("DIR") != std::string::npos) {
    direct_ = true;
  }
}

void FidoMessageBase::ParseMsgIdLine(const std::string& line) {
  if (!HasKeyword(line, "MSGID:", 6)) return;
  msg_id_ = (TrimChar(ExtractWord(line, 2), ' ') + " " + TrimChar(ExtractWord(line, 3), ' '))
                .substr(0, kMaxMsgIdChars);
}

}  // namespace msgbase
