#include "app/posted_copies.h"

#include "app/report_claim.h"

namespace app {

namespace {

std::string PostedText(const std::vector<std::string>& lines) {
  std::string text = compose::PidKludge() + "\r";
  for (const std::string& line : lines) text += line + "\r";
  return text + "\r" + compose::TearLine() + "\r\r";
}

// The current message's text is text: *.MSG and Squish give back the NUL
// they store behind it, and a NUL inside a line ends the text there for
// their readers.
bool TextIs(msgbase::MessageBase& base, const std::string& text) {
  base.BeginTextRead();
  std::string got;
  while (!base.AtTextEnd() && got.size() <= text.size()) got += base.ReadChar();
  if (!got.empty() && got.back() == '\0') got.pop_back();
  return got == text || got == text.substr(0, text.find('\0'));
}

// The formats keep names of up to 35 or 65 characters: a longer one comes
// back cut.
bool RecipientIs(const std::string& stored, const std::string& recipient) {
  return stored == recipient || (!stored.empty() && stored.size() < recipient.size() &&
                                 recipient.compare(0, stored.size(), stored) == 0);
}

}  // namespace

int CountPostedCopies(msgbase::MessageBase& base, const std::string& recipient,
                      const std::vector<std::string>& lines, int64_t since) {
  const std::string text = PostedText(lines);
  int copies = 0;
  int32_t previous = 0;
  base.SeekFrom(1);
  while (base.PositionValid()) {
    base.ReadHeader();
    // A damaged base could lead a walk round in circles: numbers only rise.
    const int32_t number = base.GetMsgNumber();
    if (number <= previous) break;
    previous = number;
    if (RecipientIs(base.GetRecipientName(), recipient) &&
        MessageMinute(base.GetDateText(), base.GetTimeText()) >= since && TextIs(base, text)) {
      ++copies;
    }
    base.SeekNextMsg();
  }
  return copies;
}

}  // namespace app
