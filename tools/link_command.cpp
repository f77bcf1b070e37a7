// link: the reply links of every message rebuilt from the MSGID and REPLY
// kludges and "Re:" subjects (each format's linker, through the format
// table), each message whose links change told.
#include "tools/rvqmsg_commands.h"
#include "tools/upkeep_output.h"

namespace tools {

int RunLinkCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  return RunUpkeepCommand("link", &msgbase::BaseFormat::linker, args, out, err);
}

}  // namespace tools
