// The run's one current message base: the user base (receipts) or the sysop
// base (charge summaries), opened through the opener after its directory has
// been found, and given back through the opener again.
#pragma once

#include "app/run_context.h"
#include "app/run_stop.h"

// Tests the base's directory (NoBaseDirectoryText and false when it is
// missing; the opener is not asked then), then opens the base by its
// AreaId; opened tells whether run.current_base holds it. A base found
// under two spellings gets BaseTwiceText (the base is opened all the same). The RunStop is a
// failed log write only.
RunStop OpenUserBase(RunContext& run, bool& opened);
RunStop OpenSysopBase(RunContext& run, bool& opened);
// Closes and releases the current base; it is empty afterwards.
void CloseCurrentBase(RunContext& run);
