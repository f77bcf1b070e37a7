// The run's one current message base: the user base (receipts) or the sysop
// base (charge summaries), opened through the opener after its directory has
// been found, and given back through the opener again.
#pragma once

#include <cstddef>
#include <string>

#include "app/run_context.h"
#include "app/run_stop.h"

namespace app {

// Tests the base's directory (NoBaseDirectoryText and false when it is
// missing, with a ReasonText line of the directory when the system says
// why; the opener is not asked then), then opens the base by its AreaId;
// opened tells whether run.current_base holds it. When the opener could not
// open it, why holds a ReasonText line of the base's path when the system
// said why (empty otherwise) for the caller to write after its own line.
// A base found under two spellings gets BaseTwiceText (the base is opened
// all the same). The RunStop is a failed log write only.
RunStop OpenUserBase(RunContext& run, bool& opened, std::string& why);
RunStop OpenSysopBase(RunContext& run, bool& opened, std::string& why);
// Closes and releases the current base; it is empty afterwards.
void CloseCurrentBase(RunContext& run);

// The host path of the base an AreaId names (its path without the type
// letter), as a reason line names it.
std::string BaseHostPath(const std::string& area_id);

// The largest message text the format of the AreaId holds: the bytes of the
// text as composed, each line with its CR (message_compose.h); 0 when the
// format sets no limit.
size_t LargestTextOf(const std::string& area_id);

}  // namespace app
