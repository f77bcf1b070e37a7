// The reply threads of a base, for rvqmsg link: which message each one
// replies to, rebuilt from the kludges and, for a message without a REPLY
// kludge, from its subject. Format-free: each format's link reads what it
// needs from its files and writes the links into its own fields.
//
// A message replies to the message whose MSGID its REPLY names (the first
// one with that MSGID); one whose REPLY names no message of the base
// replies to none, as its original is elsewhere. A message without a REPLY
// whose subject starts with "Re:" (any letter case, also "Re^2:" and
// "Re[2]:", repeated) replies to the oldest message before it whose subject
// without those is the same (letter case of 'A'..'Z' ignored). Links that
// would make a loop are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace msgbase {

struct ThreadMessage {
  int32_t number = 0;
  std::string msgid;  // the MSGID kludge's text after "MSGID: "; "" when none
  std::string reply;  // the REPLY kludge's text; "" when none
  bool has_reply = false;
  std::string subject;
};

struct ThreadLinks {
  int32_t reply_to = 0;
  int32_t first_reply = 0;
  int32_t next_reply = 0;        // the next reply to the same message
  std::vector<int32_t> replies;  // the first max_replies replies, oldest first
};

// messages in ascending number order; one result per message, in order.
std::vector<ThreadLinks> BuildReplyThreads(const std::vector<ThreadMessage>& messages,
                                           size_t max_replies);

// The text of the kludge "^A<name>" (name ends in ": ", as "MSGID: ") in a
// run of kludge lines (each starting with byte 1, ended by a CR, a byte 1
// or a NUL); found tells whether there is one.
std::string KludgeValue(const std::string& kludges, const std::string& name, bool& found);

}  // namespace msgbase
