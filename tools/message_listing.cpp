#include "tools/message_listing.h"

#include <string>

#include "support/text.h"
#include "tools/cp437_text.h"

namespace tools {

namespace {

constexpr size_t kLineColumns = 79;
constexpr size_t kNumberColumns = 5;
constexpr size_t kDateColumns = 8;
constexpr size_t kTimeColumns = 5;
constexpr size_t kNameColumns = 14;
constexpr size_t kFlagColumns = 5;

// A CP437 field cut or padded to its columns: one byte is one column.
std::string Column(const std::string& bytes, size_t width) {
  std::string field = bytes.substr(0, width);
  field.resize(width, ' ');
  return field;
}

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string ListHeaderLine() {
  std::string line = RightAligned("Num", kNumberColumns) + " " + Column("Date", kDateColumns) +
                     " " + Column("Time", kTimeColumns) + " " + Column("From", kNameColumns) + " " +
                     Column("To", kNameColumns) + " " + Column("Flags", kFlagColumns) + " Subject";
  return line;
}

std::string ListLine(const MessageHeaderView& m) {
  std::string letters = AttributeLetters(m.attributes);
  if (letters.size() < kFlagColumns) letters.resize(kFlagColumns, ' ');
  // Everything but the subject is CP437 bytes of one column each, so the
  // byte count is the column count until the line is decoded.
  std::string head = RightAligned(support::LongToText(m.number), kNumberColumns) + " " +
                     Column(m.date, kDateColumns) + " " + Column(m.time, kTimeColumns) + " " +
                     Column(m.from, kNameColumns) + " " + Column(m.to, kNameColumns) + " " +
                     letters + " ";
  std::string line = head.size() >= kLineColumns
                         ? head.substr(0, kLineColumns)
                         : head + m.subject.substr(0, kLineColumns - head.size());
  return Cp437ToTerminal(TrimRight(line));
}

Json HeaderJson(const MessageHeaderView& m) {
  Json j;
  j["number"] = m.number;
  j["from"] = Cp437ToJson(m.from);
  j["to"] = Cp437ToJson(m.to);
  j["subject"] = Cp437ToJson(m.subject);
  j["date"] = Cp437ToJson(m.date);
  j["time"] = Cp437ToJson(m.time);
  j["attributes"] = m.attributes;
  j["orig"] = support::AddressToText(m.orig);
  j["dest"] = support::AddressToText(m.dest);
  j["reply_to"] = m.reply_to;
  j["first_reply"] = m.first_reply;
  j["next_reply"] = m.next_reply;
  j["cost"] = m.cost;
  j["msgid"] = Cp437ToJson(m.msgid);
  return j;
}

std::string JsonLine(const Json& object) {
  // The replace handler makes dump() unable to throw; decoding has already
  // made every text valid UTF-8.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tools
