// The message a posting composes, for the posting run and for rvqmsg post
// alike: unscanned and local (and private when asked), the names and the
// subject, the PID kludge, every line, then an empty line, the tear line
// and another empty line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "msgbase/message_base.h"

namespace compose {

// Ctrl-A "PID: Ravenquill <version>".
std::string PidKludge();
// "--- Ravenquill <version>".
std::string TearLine();

struct MessageHeading {
  std::string sender;
  std::string recipient;
  std::string subject;
  bool private_message = true;
};

// The next line into line; got false at the end; a nonzero answer is a
// read error.
using NextLine = std::function<uint16_t(std::string& line, bool& got)>;

// The bytes of the text ComposeMessage makes from lines of line_bytes bytes
// with their CRs: the kludge line, those lines and the closing lines, each
// ended by its CR (a format's own ending, Squish's NUL, not counted).
size_t ComposedTextBytes(size_t line_bytes);

// Composes the message on base, from BeginNewMessage to the closing lines;
// nothing is saved. Answers 0, or next's first read error, with the
// message left unfinished.
uint16_t ComposeMessage(msgbase::MessageBase& base, const MessageHeading& heading,
                        const NextLine& next);

}  // namespace compose
