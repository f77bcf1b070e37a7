// Settling the claims a run of this node left when it died (killed, a
// power cut): called under the node lock, before the run looks at new
// reports. For each claim of the report in the report directory:
//
// - a claim that is a second name of the report or of a backup (a rename by
//   link and unlink cut short) is only that name, and goes;
// - otherwise the user or sysop base is searched for the message a posting
//   of the claim makes, saved in the claim's minute or later: found once,
//   the claim was posted and is erased; not found, it is posted now; found
//   more than once, or with a base that cannot be opened, the run cannot
//   tell, and the claim goes to a backup name with MayHavePostedText.
#pragma once

#include "app/posting_steps.h"
#include "app/run_context.h"
#include "app/run_stop.h"

namespace app {

RunStop SettleClaims(RunContext& run, const Posting& p);

}  // namespace app
