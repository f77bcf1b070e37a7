// purge: the oldest messages beyond the newest --keep, and those written
// more than --days ago, removed; without either, the base's own limits
// (Squish) decide. The space of deleted messages goes too.
#include "tools/command_output.h"
#include "tools/rvqmsg_commands.h"
#include "tools/upkeep_run.h"

namespace tools {

int RunPurgeCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  msgbase::UpkeepRequest request;
  request.purge = true;
  request.keep = args.keep > 0 ? args.keep : 0;
  request.days = args.days > 0 ? args.days : 0;
  return RunUpkeep(args, request, "purge", out, err);
}

}  // namespace tools
