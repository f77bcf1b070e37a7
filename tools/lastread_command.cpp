// lastread: the last-read number of one user key, read or stored.
#include "support/text.h"
#include "tools/base_access.h"
#include "tools/command_output.h"
#include "tools/rvqmsg_commands.h"

using support::LongToText;

namespace tools {

int RunLastReadCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  msgbase::BaseHandle base;
  std::string error;
  if (!OpenExistingBase(args.area, base, error)) return ReportError(err, error);
  const std::string key = LongToText(args.key);
  int status = kExitOk;
  if (!args.set_number) {
    out << LongToText(base->GetLastReadFor(args.key)) << '\n';
  } else {
    base->SetLastReadFor(args.key, args.number);
    // The base reports no failure here; what it answers afterwards tells
    // whether the number arrived (a *.MSG base keeps 16 bits of it).
    const int32_t stored = base->GetLastReadFor(args.key);
    if (stored != args.number) {
      status = ReportError(err, "the last-read number " + LongToText(args.number) + " of key " +
                                    key + " could not be stored (the base answers " +
                                    LongToText(stored) + ")");
    } else {
      out << "last-read number of key " << key << " is now " << LongToText(stored) << '\n';
    }
  }
  out.flush();
  if (!msgbase::CloseArea(base)) status = ReportError(err, "the base did not close cleanly");
  return status;
}

}  // namespace tools
