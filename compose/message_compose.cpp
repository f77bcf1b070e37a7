/*
 * Fills in a new message on a base, pulling its body from a callback between a fixed kludge and
 * closing lines, and computes the resulting text size from the same two strings, so both functions
 * must change together.
 */
#include "compose/message_compose.h"

#include "compose/version.h"

namespace compose {

// P is not a hex digit, so the escape ends at \x01.
std::string PidKludge() { return std::string("\x01PID: Ravenquill ") + kVersionText; }
std::string TearLine() { return std::string("--- Ravenquill ") + kVersionText; }

// With line_bytes 0 this counts four CRs: kludge, empty line, tear line, empty line.
size_t ComposedTextBytes(size_t line_bytes) {
  // PutKludge and PutLine end each line with one CR.
  return PidKludge().size() + 1 + line_bytes + 1 + TearLine().size() + 1 + 1;
}

uint16_t ComposeMessage(msgbase::MessageBase& base, const MessageHeading& heading,
                        const NextLine& next) {
  base.BeginNewMessage();
  base.SetUnscannedFlag(true);
  base.SetLocalFlag(true);
  if (heading.private_message) base.SetPrivateFlag(true);
  base.SetSenderName(heading.sender);
  base.SetRecipientName(heading.recipient);
  base.SetSubjectText(heading.subject);
  base.PutKludge(PidKludge());
  for (;;) {
    std::string line;
    bool got = false;
    if (uint16_t code = next(line, got); code != 0) return code;
    if (!got) break;
    base.PutLine(line);
  }
  base.PutLine("");
  base.PutLine(TearLine());
  base.PutLine("");
  return 0;
}

}  // namespace compose
