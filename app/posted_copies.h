// What a posting makes of a report, and finding it again in a base: the
// PID kludge, every report line, an empty line, the tear line and another
// empty line, which every format gives back as one text of CR-ended lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compose/message_compose.h"
#include "msgbase/message_base.h"

namespace app {

// The messages in the open base that a posting of these report lines to
// recipient made in the minute since (YYYYMMDDHHMM, see report_claim.h) or
// later: the recipient (or as much of it as the format keeps) and the whole
// text alike. Reads every header of the base and the texts of those that
// could match; leaves the position where the walk ended.
int CountPostedCopies(msgbase::MessageBase& base, const std::string& recipient,
                      const std::vector<std::string>& lines, int64_t since);

}  // namespace app
