// Reading and scanning a whole open base through the MessageBase interface,
// as a reader program would: seek to each message in turn, load its header,
// read every line to the text end (after BeginTextRead); or run the mail scan for one name.
#pragma once

#include <cstdint>

#include "msgbase/message_base.h"

namespace bench {

struct WalkResult {
  int64_t messages = 0;
  uint64_t text_bytes = 0;  // bytes of the lines read, with one per line end
};

// From the first message to the last; a message that ends in more than a
// million lines counts as damaged and ends the walk (it cannot loop for ever).
WalkResult ReadEveryMessage(msgbase::MessageBase& base);

// BeginMailScan(name, "") and NextMailScan while MailScanHit, reading each
// hit's header; answers the hits.
int64_t MailScan(msgbase::MessageBase& base, const std::string& name);

}  // namespace bench
