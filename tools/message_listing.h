// How list and scan write messages: one line per message in columns that
// fit 80 (names and subject cut), or one JSON object per line.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/message_view.h"

namespace tools {

// Objects keep their keys in the order written, for readers of the output.
using Json = nlohmann::ordered_json;

// The column heads of ListLine, UTF-8.
std::string ListHeaderLine();
// Number, date, time, from, to, flag letters and subject, UTF-8, at most 79
// columns (a number wider than its column or many flags take it from the
// subject), trailing blanks removed.
std::string ListLine(const MessageHeaderView& m);

// number, from, to, subject, date, time, attributes, orig, dest, reply_to,
// first_reply, next_reply, cost, msgid; texts decoded from CP437.
Json HeaderJson(const MessageHeaderView& m);
// One line of JSON; never throws (the texts are valid UTF-8 by decoding).
std::string JsonLine(const Json& object);

}  // namespace tools
