// What fix and link print: each change (or, with --dry-run, each change to
// be made), what was left and why, what could not be repaired, then a
// summary line; or with --json one JSON object holding the same. The
// progress of a long run goes to standard error as a bar, on a terminal
// only, and never with --quiet.
#pragma once

#include <ostream>
#include <string>

#include "msgbase/base_formats.h"
#include "msgbase/base_repair.h"
#include "tools/rvqmsg_args.h"

namespace tools {

// Messages a base has before a run draws a progress bar.
constexpr uint32_t kProgressBarFrom = 5000;

// The progress callback for a run with these arguments; empty when no bar
// is to be drawn. The bar goes to err.
msgbase::RepairProgress ProgressBarFor(const RvqmsgArgs& args, std::ostream& err);

// Prints the report of command ("fix", "link") on the base path and
// answers the exit status: 0 when the base is as the command makes it (or,
// with --dry-run, can be made so), 1 when it needed a change that could not
// be made (refused, the lock not had, a write failed).
int ReportUpkeep(const char* command, const std::string& path, const msgbase::RepairReport& report,
                 const RvqmsgArgs& args, std::ostream& out, std::ostream& err);

// A whole upkeep command: the base the AreaId names found (2 when it is not
// there), the format's repairer run on it with the options of args, its
// report printed.
int RunUpkeepCommand(const char* command, msgbase::BaseRepairer msgbase::BaseFormat::*repairer,
                     const RvqmsgArgs& args, std::ostream& out, std::ostream& err);

}  // namespace tools
