// check: the structure check of the base's own format, one line per
// finding, then what fix would change about them and what it cannot
// repair (the format's fixer planning, changing nothing), then a summary;
// 1 when a problem was found.
#include <string>

#include "msgbase/all_formats.h"
#include "msgbase/base_check.h"
#include "support/text.h"
#include "tools/base_access.h"
#include "tools/command_output.h"
#include "tools/rvqmsg_commands.h"

namespace tools {

namespace {

std::string Counted(size_t n, const std::string& what) {
  return support::LongToText(static_cast<int32_t>(n)) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

int RunCheckCommand(const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  msgbase::BaseHandle base;
  std::string error;
  if (!FindBase(args.area, base, error)) return ReportError(err, error);
  msgbase::ReleaseBase(base);  // the check reads the files itself; nothing was opened
  const std::string path = args.area.substr(1);
  // FindBase took the letter for a format's.
  const msgbase::BaseFormat& format = *msgbase::FindBaseFormat(args.area[0]);
  const msgbase::BaseCheckReport report = format.checker(path);
  for (const std::string& p : report.problems) out << "problem: " << Printable(p) << '\n';
  for (const std::string& w : report.warnings) out << "warning: " << Printable(w) << '\n';
  for (const std::string& n : report.notes) out << "note: " << Printable(n) << '\n';
  if (!report.problems.empty() || !report.warnings.empty()) {
    msgbase::RepairOptions plan;
    plan.dry_run = true;
    const msgbase::RepairReport fix = format.fixer(path, plan);
    for (const std::string& c : fix.changes) out << "fix: " << Printable(c) << '\n';
    for (const std::string& r : fix.refusals) out << "fix cannot: " << Printable(r) << '\n';
  }
  out << Printable(path) << ": " << Counted(static_cast<size_t>(report.messages), "message") << ", "
      << Counted(report.problems.size(), "problem") << ", "
      << Counted(report.warnings.size(), "warning") << '\n';
  out.flush();
  return report.sound() ? kExitOk : kExitProblems;
}

}  // namespace tools
