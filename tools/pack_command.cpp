// pack: the space of deleted messages given back; with --renumber (*.MSG)
// the messages numbered 1..n.
#include "msgbase/all_formats.h"
#include "tools/command_output.h"
#include "tools/rvqmsg_commands.h"
#include "tools/upkeep_run.h"

namespace tools {

int RunPackCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  const msgbase::BaseFormat* format =
      msgbase::FindBaseFormat(args.area.empty() ? '\0' : args.area[0]);
  if (args.renumber && format != nullptr && format->path_names_file) {
    return ReportError(err, std::string("--renumber is for *.MSG bases: a ") + format->name +
                                " base keeps its numbers when packed");
  }
  msgbase::UpkeepRequest request;
  request.renumber = args.renumber;
  return RunUpkeep(args, request, "pack", out, err);
}

}  // namespace tools
