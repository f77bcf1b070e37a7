/*
 * Parses the arguments, answers version or help itself, and otherwise returns the exit status of
 * the parsed command.
 */
#include "tools/rvqmsg.h"

#include "compose/version.h"
#include "msgbase/all_formats.h"
#include "tools/command_output.h"
#include "tools/rvqmsg_args.h"
#include "tools/rvqmsg_commands.h"

namespace tools {

int RunRvqmsg(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  msgbase::RegisterAllFormats();
  RvqmsgArgs parsed;
  std::string error;
  if (!ParseRvqmsgArgs(args, parsed, error)) return ReportError(err, error);
  // Tested before help, so "--help --version" prints the version.
  if (parsed.version) {
    out << "Ravenquill " << compose::kVersionText << "\n";
    return kExitOk;
  }
  if (parsed.help) {
    out << RvqmsgHelpText();
    out.flush();
    return kExitOk;
  }
  // The parser leaves command null only on failure, version or help, all returned above.
  return parsed.command->run(parsed, out, err);
}

}  // namespace tools
