#include "tests/reliability/base_walk.h"

#include <algorithm>
#include <climits>

using msgbase::MessageBase;

namespace reliability {

namespace {

// number + step, kept inside the 32-bit range (a damaged base may answer
// any number at all).
int32_t Near(int32_t number, int32_t step) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{number} + step, INT32_MIN, INT32_MAX));
}

// Reads every header field; the answers are thrown away (the point is that
// none of them reads outside a buffer).
void ReadAllFields(MessageBase& base) {
  volatile size_t sink = 0;
  sink = sink + base.GetSenderName().size() + base.GetRecipientName().size() +
         base.GetSubjectText().size() + base.GetDateText().size() + base.GetTimeText().size() +
         base.GetMsgIdText().size();
  support::FidoAddress a;
  base.GetOrigAddress(a);
  base.GetDestAddress(a);
  sink = sink + static_cast<size_t>(base.GetCostValue()) +
         static_cast<size_t>(base.GetReplyToNum()) + static_cast<size_t>(base.GetFirstReplyNum()) +
         static_cast<size_t>(base.GetNextReplyNum()) + static_cast<size_t>(base.GetMsgNumber()) +
         static_cast<size_t>(base.GetDisplayNumber()) + static_cast<size_t>(base.GetOrdinal()) +
         base.GetSubAreaNum();
  sink = sink + base.GetLocalFlag() + base.GetHoldFlag() + base.GetCrashFlag() +
         base.GetDirectFlag() + base.GetKillSentFlag() + base.GetSentFlag() +
         base.GetFileAttachFlag() + base.GetReceiptReqFlag() + base.GetAuditReqFlag() +
         base.GetIsReceiptFlag() + base.GetFileReqFlag() + base.GetReceivedFlag() +
         base.GetPrivateFlag() + base.GetDeletedFlag() + base.GetUnscannedFlag();
  (void)sink;
}

// Reads the text three ways; false when one of them does not end.
bool ReadAllText(MessageBase& base, uint32_t max_text, std::string& text) {
  text.clear();
  base.BeginTextRead();
  for (uint32_t n = 0; !base.AtTextEnd(); ++n) {
    if (n > max_text) return false;
    text += base.ReadChar();
  }
  base.BeginTextRead();
  for (uint32_t n = 0; !base.AtTextEnd(); ++n) {
    if (n > max_text) return false;
    (void)base.ReadLine(static_cast<uint16_t>(1 + n % 120));
    (void)base.LineWasCut();
  }
  base.BeginTextRead();
  for (uint32_t n = 0; !base.AtTextEnd(); ++n) {
    if (n > max_text) return false;
    (void)base.ReadBodyLine(79);
  }
  // A remembered position, and some that no reader remembered.
  int32_t end = base.GetTextPosition();
  for (int32_t at : {0, end / 2, end, Near(end, 1), -1, INT32_MAX, INT32_MIN}) {
    base.SetTextPosition(at);
    for (int k = 0; k < 4 && !base.AtTextEnd(); ++k) (void)base.ReadChar();
  }
  return true;
}

}  // namespace

WalkResult WalkBase(MessageBase& base, uint64_t total_bytes, const WalkBounds& bounds) {
  WalkResult result;
  (void)base.BaseExists();
  result.open_status = base.OpenBase();
  if (result.open_status != 0) return result;
  const uint32_t steps =
      static_cast<uint32_t>(std::min<uint64_t>(bounds.max_steps, total_bytes / 8 + 64));
  std::string text;

  int32_t high = base.GetHighestNumber();
  (void)base.CountMessages();
  (void)base.GetActiveCount();

  // Forward from the start.
  base.SeekFrom(0);
  for (uint32_t n = 0; base.PositionValid(); ++n) {
    if (n > steps) {
      result.stuck = "the forward walk";
      return result;
    }
    base.ReadHeader();
    ReadAllFields(base);
    if (!ReadAllText(base, bounds.max_text, text)) {
      result.stuck = "a text read";
      return result;
    }
    ++result.messages;
    base.SeekNextMsg();
  }
  // Backward from the highest number.
  base.SeekFrom(high);
  if (!base.PositionValid()) base.SeekPrevMsg();
  for (uint32_t n = 0; base.PositionValid(); ++n) {
    if (n > steps) {
      result.stuck = "the backward walk";
      return result;
    }
    base.ReadHeader();
    ReadAllFields(base);
    base.SeekPrevMsg();
  }
  // Numbers no walk stands on; the start of each text is enough here.
  for (int32_t number : {-1, 0, 1, 2, Near(high, -1), high, Near(high, 1), INT32_MAX, INT32_MIN}) {
    base.SetPosition(number);
    (void)base.PositionValid();
    base.ReadHeader();
    ReadAllFields(base);
    base.BeginTextRead();
    for (int k = 0; k < 300 && !base.AtTextEnd(); ++k) (void)base.ReadChar();
    (void)base.ReadLine(79);
    base.SeekFrom(number);
    (void)base.PositionValid();
  }
  // A mail scan: for a name, and for an empty alias.
  for (const char* name : {"Reader", ""}) {
    base.BeginMailScan(name, "");
    for (uint32_t n = 0; base.MailScanHit(); ++n) {
      if (n > steps) {
        result.stuck = "the mail scan";
        return result;
      }
      base.ReadHeader();
      ReadAllFields(base);
      base.NextMailScan();
    }
  }
  for (int32_t user : {0, 1, 7, 1000, -1}) (void)base.GetLastReadFor(user);
  base.SetLastReadFor(1, high);

  if (bounds.save) {
    const std::string body = "A message saved into this base";
    base.BeginNewMessage();
    base.SetSenderName("Walker");
    base.SetRecipientName("Reader");
    base.SetSubjectText("Walked");
    base.PutKludge("\x01PID: Walker");
    base.PutLine(body);
    result.save_status = base.SaveMessage();
    if (result.save_status == 0) {
      // The new message is the highest one and reads back whole.
      int32_t number = base.GetHighestNumber();
      base.SetPosition(number);
      base.ReadHeader();
      bool found = base.GetSubjectText() == "Walked";
      found =
          found && ReadAllText(base, bounds.max_text, text) && text.find(body) != std::string::npos;
      result.saved_readable = found;
    }
  }
  (void)base.CloseBase();
  return result;
}

}  // namespace reliability
