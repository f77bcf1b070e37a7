// One message as rvqmsg shows it, read through the MessageBase interface
// only: the header fields the getters give, the set flags by name, and the
// text split into lines. Texts stay CP437 bytes; the writers decode them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/message_base.h"

namespace tools {

struct MessageHeaderView {
  int32_t number = 0;
  std::string from;
  std::string to;
  std::string subject;
  std::string date;  // MM-DD-YY
  std::string time;  // HH:MM (Squish: HH:MM:SS)
  support::FidoAddress orig;
  support::FidoAddress dest;
  int32_t reply_to = 0;
  int32_t first_reply = 0;
  int32_t next_reply = 0;
  uint16_t cost = 0;
  std::vector<std::string> attributes;  // names of the flags set, in AttributeTable order
  std::string msgid;                    // empty when the base keeps none
};

// A flag of a message: its name in show and JSON, its letter in list.
struct AttributeInfo {
  const char* name;
  char letter;
};
// private P, crash C, received R, sent S, file_attached A, kill_sent K,
// local L, hold H, direct D, file_request F, receipt_request Q, is_receipt T,
// audit_request U, deleted X, scanned E (scanned out: Squish keeps the mark,
// the other formats count every message as unscanned).
const std::vector<AttributeInfo>& AttributeTable();
// The letters of the named attributes, in table order.
std::string AttributeLetters(const std::vector<std::string>& names);

// The header of the message last read with ReadHeader.
MessageHeaderView ReadHeaderView(msgbase::MessageBase& base);

struct MessageTextView {
  // Lines as stored: split at CR and at the soft line end 0x8D; LF and NUL
  // are dropped; a kludge line keeps its leading byte 1. A text ending in a
  // line end has no empty line after it.
  std::vector<std::string> lines;
  // The bytes of the text unchanged, line ends and all. JAM builds kludge
  // lines from its header (the reader gives them at negative text positions);
  // they are in `lines` but not here, as they are not stored text.
  std::string stored;
  bool cut = false;  // longer than kMaxTextBytes; the rest was not read
};

constexpr int32_t kMaxTextMiB = 16;
constexpr size_t kMaxTextBytes = size_t{kMaxTextMiB} * 1024 * 1024;

// The text of the message last read with ReadHeader, from its start. Reads
// with ReadChar until AtTextEnd or until a read takes nothing (the formats
// answer NUL at the end without moving on), so any text ends.
MessageTextView ReadTextView(msgbase::MessageBase& base);

}  // namespace tools
