/*
 * Runs a repairer of a message base and tells the user what came of it. RunUpkeepCommand checks
 * that the base can be found, releases it, and calls the repairer that the caller chose, with a
 * progress callback that may be empty. The resulting report goes to ReportUpkeep, which writes the
 * outcome as text or JSON to the output stream, then any failure to the error stream, and picks
 * the exit status.
 */
#include "tools/upkeep_output.h"

#include "msgbase/all_formats.h"
#include "platform/standard_streams.h"
#include "support/text.h"
#include "tools/base_access.h"
#include "tools/command_output.h"
#include "tools/message_listing.h"

namespace tools {

namespace {

constexpr int kBarWidth = 40;

}  // namespace

// The callback holds err by reference and must not outlive it. The last percentage sits behind a
// shared pointer, so copies of the callback share it.
msgbase::RepairProgress ProgressBarFor(const RvqmsgArgs& args, std::ostream& err) {
  if (args.quiet || !dos::StandardErrorIsTerminal()) return nullptr;
  auto shown = std::make_shared<int>(-1);  // the percentage on the screen
  return [&err, shown](uint32_t done, uint32_t total) {
    if (total < kProgressBarFrom) return;
    // Widened before multiplying: 50,000,000 messages times 100 no longer fits in 32 bits.
    const int percent = static_cast<int>(uint64_t{done} * 100 / total);
    // Redraws only when the percentage moves, not for every message; the starting value -1 lets 0%
    // be drawn.
    if (percent == *shown) return;
    *shown = percent;
    // Rounds down: 37% gives 14 of the 40 cells, and only 100% fills the bar.
    const int filled = percent * kBarWidth / 100;
    err << '\r' << '[' << std::string(static_cast<size_t>(filled), '#')
        << std::string(static_cast<size_t>(kBarWidth - filled), ' ') << "] " << percent << "% "
        << done << '/' << total << " messages";
    // The bar is taken off the line when it is full.
    if (done >= total) err << "\r\033[K";
    err.flush();
  };
}

int ReportUpkeep(const char* command, const std::string& path, const msgbase::RepairReport& report,
                 const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  const bool failed = !report.sound();
  if (args.json) {
    Json j;
    j["command"] = command;
    j["base"] = path;
    j["dry_run"] = report.dry_run;
    j["messages"] = report.messages;
    j["changes"] = report.changes;
    j["left"] = report.notes;
    j["refused"] = report.refusals;
    j["locked"] = report.lock_failed;
    j["code"] = report.code;
    // The first match wins, so a dry run that met a lock, a refusal or a failed read is not
    // reported as "planned".
    j["status"] = report.lock_failed         ? "locked"
                  : !report.refusals.empty() ? "unchanged"
                  : report.code != 0         ? "failed"
                  : report.dry_run           ? "planned"
                                             : "done";
    out << JsonLine(j) << '\n';
  } else {
    const char* verb = report.dry_run ? "would change: " : "changed: ";
    for (const std::string& c : report.changes) out << verb << Printable(c) << '\n';
    for (const std::string& n : report.notes) out << "left: " << Printable(n) << '\n';
    for (const std::string& r : report.refusals) out << "cannot repair: " << Printable(r) << '\n';
    out << Printable(path) << ": ";
    // After a failed read or write the count of changes is still printed; the error line below
    // then says that the work stopped.
    if (report.lock_failed || !report.refusals.empty()) {
      out << "left unchanged\n";
    } else if (report.changes.empty()) {
      out << "nothing to change\n";
    } else {
      const auto n = static_cast<int32_t>(report.changes.size());
      out << support::LongToText(n) << (n == 1 ? " change" : " changes")
          << (report.dry_run ? " to make" : " made") << '\n';
    }
  }
  out.flush();
  if (report.lock_failed) {
    WriteErrorLine(err, "the base " + path +
                            " is locked by another program and stayed locked through every "
                            "retry; nothing was changed");
  } else if (report.code != 0) {
    WriteErrorLine(err, std::string(command) + " stopped at a failed read or write (code " +
                            support::LongToText(report.code) +
                            "); the changes before it were made, each whole; run it again");
  }
  return failed ? kExitProblems : kExitOk;
}

// The member pointer selects which repairer of the format runs, so one function can serve several
// commands.
int RunUpkeepCommand(const char* command, msgbase::BaseRepairer msgbase::BaseFormat::*repairer,
                     const RvqmsgArgs& args, std::ostream& out, std::ostream& err) {
  msgbase::BaseHandle base;
  std::string error;
  if (!FindBase(args.area, base, error)) return ReportError(err, error);
  // Opening only served to prove that the base is there; it has to be let go before the repairer
  // starts.
  msgbase::ReleaseBase(base);  // the repairer works on the files itself
  const std::string path = args.area.substr(1);
  msgbase::RepairOptions options;
  options.dry_run = args.dry_run;
  options.progress = ProgressBarFor(args, err);
  // FindBase took the letter for a format's.
  const msgbase::RepairReport report =
      (msgbase::FindBaseFormat(args.area[0])->*repairer)(path, options);
  return ReportUpkeep(command, path, report, args, out, err);
}

}  // namespace tools
