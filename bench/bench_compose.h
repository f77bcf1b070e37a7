// Composing one message exactly as the posting run composes a receipt:
// BeginNewMessage, the unscanned, local and private flags, sender,
// recipient, subject, the PID kludge, one PutLine per body line, the closing
// lines, SaveMessage. Used by rvqbench and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/message_base.h"

namespace bench {

struct BenchMessage {
  std::string sender = "Jane Sysop";
  std::string recipient = "Bench Caller";
  std::string subject = "Receipt for 03/05/96";
  std::vector<std::string> body;  // lines without their CR
};

// Body lines of 71 printable characters (72 with the CR) whose text, with
// the PID line and the closing lines, comes to about text_bytes; at least
// one line. seed varies the characters so that messages differ.
std::vector<std::string> MakeBodyLines(size_t text_bytes, uint32_t seed = 0);

// The bytes of message text the composition stores (kludge line, body,
// closing lines, each with its CR).
size_t ComposedTextBytes(const BenchMessage& message);

// The posting run's calls in its order; answers SaveMessage's status.
uint16_t ComposeAndSave(msgbase::MessageBase& base, const BenchMessage& message);

}  // namespace bench
