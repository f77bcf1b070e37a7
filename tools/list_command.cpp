// list and scan: one line per message, or the messages as one JSON array
// (--json), or one JSON object per line (--json-lines).
#include "tools/base_access.h"
#include "tools/command_output.h"
#include "tools/message_listing.h"
#include "tools/message_walk.h"
#include "tools/rvqmsg_commands.h"

namespace tools {

namespace {

// Opens the base and writes what the walk visits; 2 when the base would not
// open or a message could not be read. The array is written as the walk
// goes, an object a line, and closed whatever the walk met, so that the
// output stays one document.
template <typename WalkFn>
int WriteMessages(const RvqmsgArgs& args, std::ostream& out, std::ostream& err, WalkFn walk) {
  msgbase::BaseHandle base;
  std::string error;
  if (!OpenExistingBase(args.area, base, error)) return ReportError(err, error);
  if (args.json) {
    out << '[';
  } else if (!args.json_lines) {
    out << ListHeaderLine() << '\n';
  }
  bool first = true;
  HeaderVisitor visit = [&](const MessageHeaderView& m) {
    if (args.json) {
      out << (first ? "\n" : ",\n") << JsonLine(HeaderJson(m));
    } else {
      out << (args.json_lines ? JsonLine(HeaderJson(m)) : ListLine(m)) << '\n';
    }
    first = false;
  };
  TroubleVisitor trouble = [&](const std::string& text) {
    out.flush();  // keeps the lines in order where both go to one terminal
    WriteErrorLine(err, text);
  };
  const int32_t unreadable = walk(*base, visit, trouble);
  if (args.json) out << (first ? "]\n" : "\n]\n");
  out.flush();
  if (!msgbase::CloseArea(base)) return ReportError(err, "the base did not close cleanly");
  return unreadable == 0 ? kExitOk : kExitError;
}

}  // namespace

int RunListCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  return WriteMessages(
      args, out, err,
      [](msgbase::MessageBase& base, const HeaderVisitor& visit, const TroubleVisitor& trouble) {
        return WalkAllMessages(base, visit, trouble);
      });
}

int RunScanCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  return WriteMessages(
      args, out, err,
      [&](msgbase::MessageBase& base, const HeaderVisitor& visit, const TroubleVisitor& trouble) {
        return WalkMailScan(base, args.name, args.alias, visit, trouble);
      });
}

}  // namespace tools
