/*
 * Turns the message an open base stands on into plain structs, one for the header and one for the
 * text, which the writers can use without the base. A single table pairs the name and letter of a
 * flag with the getter that tells it, and both the header view and the list letters follow its
 * order. The text is taken one character at a time and split into lines, with a copy of the stored
 * bytes kept beside them. ReadHeader must have been called on the base first.
 */
#include "tools/message_view.h"

using msgbase::MessageBase;

namespace tools {

namespace {

struct AttributeGetter {
  AttributeInfo info;
  bool (MessageBase::*get)();
  // False for "scanned", whose getter answers the opposite question: a false from GetUnscannedFlag
  // means the message was scanned.
  bool set_when;  // the getter's answer that means "set"
};

// The order of the rows is the order of the output: private, crash and kill_sent give "PCK".
// Moving a row changes list and JSON alike.
const std::vector<AttributeGetter>& Getters() {
  static const std::vector<AttributeGetter> getters = {
      {{"private", 'P'}, &MessageBase::GetPrivateFlag, true},
      {{"crash", 'C'}, &MessageBase::GetCrashFlag, true},
      {{"received", 'R'}, &MessageBase::GetReceivedFlag, true},
      {{"sent", 'S'}, &MessageBase::GetSentFlag, true},
      {{"file_attached", 'A'}, &MessageBase::GetFileAttachFlag, true},
      {{"kill_sent", 'K'}, &MessageBase::GetKillSentFlag, true},
      {{"local", 'L'}, &MessageBase::GetLocalFlag, true},
      {{"hold", 'H'}, &MessageBase::GetHoldFlag, true},
      {{"direct", 'D'}, &MessageBase::GetDirectFlag, true},
      {{"file_request", 'F'}, &MessageBase::GetFileReqFlag, true},
      {{"receipt_request", 'Q'}, &MessageBase::GetReceiptReqFlag, true},
      {{"is_receipt", 'T'}, &MessageBase::GetIsReceiptFlag, true},
      {{"audit_request", 'U'}, &MessageBase::GetAuditReqFlag, true},
      {{"deleted", 'X'}, &MessageBase::GetDeletedFlag, true},
      {{"scanned", 'E'}, &MessageBase::GetUnscannedFlag, false},
  };
  return getters;
}

}  // namespace

const std::vector<AttributeInfo>& AttributeTable() {
  static const std::vector<AttributeInfo> table = [] {
    std::vector<AttributeInfo> t;
    for (const AttributeGetter& g : Getters()) t.push_back(g.info);
    return t;
  }();
  return table;
}

// The table is the outer loop, so {"local", "private"} still gives "PL". A name the table does not
// have adds nothing.
std::string AttributeLetters(const std::vector<std::string>& names) {
  std::string letters;
  for (const AttributeInfo& a : AttributeTable()) {
    for (const std::string& name : names) {
      if (name == a.name) letters.push_back(a.letter);
    }
  }
  return letters;
}

MessageHeaderView ReadHeaderView(MessageBase& base) {
  MessageHeaderView m;
  m.number = base.GetMsgNumber();
  m.from = base.GetSenderName();
  m.to = base.GetRecipientName();
  m.subject = base.GetSubjectText();
  m.date = base.GetDateText();
  m.time = base.GetTimeText();
  base.GetOrigAddress(m.orig);
  base.GetDestAddress(m.dest);
  m.reply_to = base.GetReplyToNum();
  m.first_reply = base.GetFirstReplyNum();
  m.next_reply = base.GetNextReplyNum();
  m.cost = base.GetCostValue();
  // The names collected here are the ones AttributeLetters looks up, so both must come from the
  // same table.
  for (const AttributeGetter& g : Getters()) {
    if ((base.*g.get)() == g.set_when) m.attributes.push_back(g.info.name);
  }
  m.msgid = base.GetMsgIdText();
  return m;
}

MessageTextView ReadTextView(MessageBase& base) {
  MessageTextView view;
  std::string line;
  bool line_open = false;  // bytes of a line not yet ended were read
  size_t taken = 0;
  base.BeginTextRead();
  while (!base.AtTextEnd()) {
    // Reached only when AtTextEnd has said there is more, so a text of exactly kMaxTextBytes is
    // not marked as cut.
    if (taken == kMaxTextBytes) {
      view.cut = true;
      break;
    }
    const int32_t before = base.GetTextPosition();
    const char ch = base.ReadChar();
    if (base.GetTextPosition() == before) break;  // the end: nothing was taken
    ++taken;
    if (before >= 0) view.stored.push_back(ch);
    if (ch == msgbase::kTextCr || ch == msgbase::kTextSoftCr) {
      // Pushed even when empty: "a\r\rb" gives "a", "" and "b".
      view.lines.push_back(line);
      line.clear();
      line_open = false;
    } else if (ch != msgbase::kTextLf && ch != 0) {
      line.push_back(ch);
      line_open = true;
    }
  }
  if (line_open) view.lines.push_back(line);
  return view;
}

}  // namespace tools
