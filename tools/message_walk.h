// Going through the messages of an open base with the reading operations:
// every message oldest first, or the hits of a mail scan. Each message's
// header is read; one whose header cannot be read (the base answers no
// message number for it) is reported instead of shown. The walk always
// ends: the seeking operations move on by themselves, and a walk stops
// after kMaxWalkMessages messages at the latest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "msgbase/message_base.h"
#include "tools/message_view.h"

namespace tools {

constexpr int32_t kMaxWalkMessages = 10'000'000;

using HeaderVisitor = std::function<void(const MessageHeaderView&)>;
using TroubleVisitor = std::function<void(const std::string&)>;

// Answers how many messages could not be read (each reported to trouble).
int32_t WalkAllMessages(msgbase::MessageBase& base, const HeaderVisitor& visit,
                        const TroubleVisitor& trouble);
// The messages the mail scan finds for name or alias.
int32_t WalkMailScan(msgbase::MessageBase& base, const std::string& name, const std::string& alias,
                     const HeaderVisitor& visit, const TroubleVisitor& trouble);

}  // namespace tools
