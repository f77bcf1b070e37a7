// What purge and pack share: the base found through its format's row, the
// rewrite run with a progress bar on standard error (a terminal only, not
// with --quiet, and only for a base of more than a few thousand messages),
// and one summary: a line of text, or with --json one JSON object.
#pragma once

#include <ostream>
#include <string>

#include "msgbase/base_upkeep.h"
#include "tools/rvqmsg_args.h"

namespace tools {

// Messages beyond which a rewrite shows its progress.
constexpr int64_t kProgressMessages = 5000;

// verb names the command in the summary ("purge", "pack"). The exit status:
// 0 done (or nothing to do), 1 the base needed a change that could not be
// made, 2 bad input (no such base).
int RunUpkeep(const RvqmsgArgs& args, msgbase::UpkeepRequest request, const std::string& verb,
              std::ostream& out, std::ostream& err);

}  // namespace tools
