#include "app/report_posting.h"

#include "app/claim_settling.h"
#include "app/current_base.h"
#include "app/node_lock.h"
#include "app/posting_steps.h"
#include "app/report_claim.h"
#include "app/status_line.h"
#include "app/status_texts.h"
#include "compose/report_reader.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "support/text.h"

namespace {

// Steps from opening the base on; the report is open at its start and
// lies under claim.
RunStop PostClaimedReport(RunContext& run, const Posting& p, ReportReader& report,
                          const std::string& claim) {
  bool opened = false;
  if (RunStop stop = OpenPostingBase(run, p, opened); stop.now) {
    report.Close();
    ReturnClaim(run, p, claim);
    return stop;
  }
  if (!opened) {
    report.Close();
    return BackUp(run, p, claim, p.report);
  }
  uint16_t read_error = 0;
  const uint16_t saved = ComposeAndSave(
      run, p, [&report](std::string& line, bool& got) { return report.ReadLine(line, got); },
      read_error);
  if (read_error != 0) {
    CloseCurrentBase(run);  // nothing was saved; the report gets its name back
    report.Close();
    ReturnClaim(run, p, claim);
    return ReadFailure(run, p.report, read_error);
  }
  return AfterSave(run, p, saved, claim, p.report, [&report] { report.Close(); });
}

// Moves the open report to a claim name of this moment; a report that
// cannot be moved is left untouched, not posted.
RunStop ClaimAndPost(RunContext& run, const Posting& p, ReportReader& report) {
  const std::string claim = ClaimName(p.report, dos::ReadClock());
  if (dos::RenameFileKeepingCase(ReportFile(run, p.report), ReportFile(run, claim)) != 0) {
    report.Close();
    return StatusLine(run, kError, ReportNotClaimedText(p.report));
  }
  // The claim is durable before the message can be: after a power cut the
  // next run finds the claim, never the report's own name beside its message.
  if (dos::SyncChanges() != 0) {
    report.Close();
    ReturnClaim(run, p, claim);
    return StatusLine(run, kError, "Cannot remove " + p.report + ", not posted");
  }
  return PostClaimedReport(run, p, report, claim);
}

}  // namespace

std::string CallerNameIn(const std::string& line) {
  if (UpperText(line.substr(0, 13)) != "CALLER......:") return {};
  return line.size() > 14 ? line.substr(14) : std::string();
}

RunStop PostReceipt(RunContext& run) {
  Posting p = ReceiptPosting(run);
  ReportReader report;
  bool opened = false;
  if (RunStop stop = OpenReport(run, p.report, report, opened); stop.now || !opened) return stop;
  std::string caller;
  while (caller.empty()) {
    std::string line;
    bool got = false;
    if (uint16_t code = report.ReadLine(line, got); code != 0) {
      return ReadFailure(run, p.report, code);
    }
    if (!got) break;
    caller = CallerNameIn(line);
  }
  report.Close();
  SetCaller(p, caller);

  if (RunStop stop = OpenReport(run, p.report, report, opened); stop.now || !opened) return stop;
  return ClaimAndPost(run, p, report);
}

RunStop PostLastCharge(RunContext& run) {
  Posting p = ChargePosting(run);
  ReportReader report;
  bool opened = false;
  if (RunStop stop = OpenReport(run, p.report, report, opened); stop.now || !opened) return stop;
  return ClaimAndPost(run, p, report);
}

RunStop PostReports(RunContext& run) {
  NodeLock lock;
  switch (lock.Take(run.lock_name, run.NodeNumber)) {
    case NodeLockAnswer::kHeld:
      break;
    case NodeLockAnswer::kBusy:
      return StatusLine(run, kError, NodeBusyText(NodeText(run)));
    case NodeLockAnswer::kNoLocks:
      return StatusLine(run, kError, kNoLocksText);
    case NodeLockAnswer::kNoLockFile:
      return StatusLine(run, kError, kNoLockFileText);
  }
  for (const Posting& p : {ReceiptPosting(run), ChargePosting(run)}) {
    if (RunStop stop = SettleClaims(run, p); stop.now) return stop;
  }
  if (RunStop stop = PostReceipt(run); stop.now) return stop;
  return PostLastCharge(run);
}
