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
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_text.h"
#include "support/text.h"

namespace app {

namespace {

// Steps from opening the base on; the report is open at its start and
// lies under claim.
RunStop PostClaimedReport(RunContext& run, const Posting& p, compose::ReportReader& report,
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
  const SaveOutcome outcome = ComposeAndSave(
      run, p, [&report](std::string& line, bool& got) { return report.ReadLine(line, got); });
  if (outcome.read_error != 0) {
    CloseCurrentBase(run);  // nothing was saved; the report gets its name back
    report.Close();
    ReturnClaim(run, p, claim);
    return ReadFailure(run, p.report, outcome.read_error);
  }
  return AfterSave(run, p, outcome, claim, p.report, [&report] { report.Close(); });
}

// Moves the open report to a claim name of this moment (in the report's
// letter case, as the rename makes it); a report that cannot be moved is
// left untouched, not posted.
RunStop ClaimAndPost(RunContext& run, const Posting& p, compose::ReportReader& report) {
  const std::string claim = dos::InLetterCaseOf(p.report, ClaimName(p.report, dos::ReadClock()));
  dos::ForgetFailure();
  if (const uint16_t code =
          dos::RenameFileKeepingCase(ReportFile(run, p.report), ReportFile(run, claim));
      code != 0) {
    report.Close();
    if (RunStop stop = StatusLine(run, kError, ReportNotClaimedText(p.report)); stop.now) {
      return stop;
    }
    return ReportReasonLine(run, p.report, code);
  }
  // The claim is durable before the message can be: after a power cut the
  // next run finds the claim, never the report's own name beside its message.
  if (dos::SyncDirectoryOf(ReportFile(run, claim)) != 0) {
    report.Close();
    ReturnClaim(run, p, claim);
    return StatusLine(run, kError, ReportNotClaimedText(p.report));
  }
  return PostClaimedReport(run, p, report, claim);
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string CallerNameIn(const std::string& line) {
  if (support::UpperText(line.substr(0, 13)) != "CALLER......:") return {};
  // A mail scan looks for the name without the blanks a door pads it with.
  size_t from = 13;
  if (line.size() > from && line[from] == ' ') ++from;
  size_t to = line.size();
  while (to > from && IsBlankOrTab(line[to - 1])) --to;
  return to > from ? line.substr(from, to - from) : std::string();
}

RunStop PostReceipt(RunContext& run) {
  Posting p = ReceiptPosting(run);
  p.report = NameOnDisk(run, p.report);
  compose::ReportReader report;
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
  if (caller.empty()) {
    // To nobody the receipt would reach no one; it waits, whole, as a backup.
    if (RunStop stop = StatusLine(run, kError, NoCallerText(p.report)); stop.now) return stop;
    return BackUp(run, p, p.report, p.report);
  }
  SetCaller(p, caller);

  if (RunStop stop = OpenReport(run, p.report, report, opened); stop.now || !opened) return stop;
  return ClaimAndPost(run, p, report);
}

RunStop PostLastCharge(RunContext& run) {
  Posting p = ChargePosting(run);
  p.report = NameOnDisk(run, p.report);
  compose::ReportReader report;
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

}  // namespace app
