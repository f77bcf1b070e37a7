// check: the structure check of the base's own format, one line per
// finding, then a summary; 1 when a problem was found.
#include <string>

#include "msgbase/all_formats.h"
#include "msgbase/base_check.h"
#include "support/text.h"
#include "tools/base_access.h"
#include "tools/command_output.h"
#include "tools/rvqmsg_commands.h"

namespace {

std::string Counted(size_t n, const std::string& what) {
  return LongToText(static_cast<int32_t>(n)) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

int RunCheckCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  BaseHandle base;
  std::string error;
  if (!FindBase(args.area, base, error)) return ReportError(err, error);
  ReleaseBase(base);  // the check reads the files itself; nothing was opened
  const std::string path = args.area.substr(1);
  // FindBase took the letter for a format's.
  const BaseCheckReport report = FindBaseFormat(args.area[0])->checker(path);
  for (const std::string& p : report.problems) out << "problem: " << Printable(p) << '\n';
  for (const std::string& w : report.warnings) out << "warning: " << Printable(w) << '\n';
  for (const std::string& n : report.notes) out << "note: " << Printable(n) << '\n';
  out << Printable(path) << ": " << Counted(static_cast<size_t>(report.messages), "message") << ", "
      << Counted(report.problems.size(), "problem") << ", "
      << Counted(report.warnings.size(), "warning") << '\n';
  out.flush();
  return report.sound() ? kExitOk : kExitProblems;
}
