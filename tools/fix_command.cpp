// fix: repairs what the base's check finds that can be repaired without
// guessing at a message's content (each format's fixer, through the format
// table), and tells each change; a base it cannot make sound is left as it
// is, with the reasons.
#include "tools/rvqmsg_commands.h"
#include "tools/upkeep_output.h"

namespace tools {

int RunFixCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  return RunUpkeepCommand("fix", &msgbase::BaseFormat::fixer, args, out, err);
}

}  // namespace tools
