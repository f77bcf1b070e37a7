/*
 * Carries one report from its claim file into a message base and then disposes of the claim. A
 * Posting describes the report; OpenReport and OpenPostingBase prepare the two ends,
 * ComposeAndSave fills and saves the message, and AfterSave erases the claim or backs it up, then
 * closes the base. A RunStop whose now is set ends the run and is passed up at once, while a
 * refused file or base is only logged and reported through opened or SaveOutcome. The order
 * protects the report: its claim is erased only after the message is saved and synced.
 */
#include "app/posting_steps.h"

#include "app/area_id.h"
#include "app/clock_text.h"
#include "app/current_base.h"
#include "app/status_line.h"
#include "app/status_texts.h"
#include "compose/report_reader.h"
#include "msgbase/all_formats.h"
#include "platform/dos_errors.h"
#include "platform/dos_file.h"
#include "platform/dos_text.h"

namespace app {

namespace {

// The first and last backup characters: 'K' and byte 255.
constexpr int kFirstBackup = 75;
// 'K' to 255 are 181 values, one of them the backslash, which leaves 180 backup names. The bounds
// are int so that the loop can count past 255 and end.
constexpr int kLastBackup = 255;

}  // namespace

Posting ReceiptPosting(const RunContext& run) {
  Posting p;
  p.report = "RECEIPT." + NodeText(run);
  p.backup_stem = "RECEIPT.BA";
  p.area_id = UserAreaId(run.config);
  p.receipt = true;
  p.base_file = run.config.UserBaseFile;
  p.sender = run.config.SysopName;
  p.subject_lead = "Receipt for ";
  // Only a placeholder: SetCaller must run again with the real name before the message is
  // composed.
  SetCaller(p, "");
  return p;
}

Posting ChargePosting(const RunContext& run) {
  Posting p;
  p.report = "LASTCHG." + NodeText(run);
  p.backup_stem = "LASTCHG.BA";
  p.area_id = SysopAreaId(run.config);
  p.receipt = false;
  p.base_file = run.config.SysopBaseFile;
  p.sender = "Ravenquill";
  p.recipient = run.config.SysopName;
  p.subject_lead = "New Charge on ";
  p.posted_line = kPostedChargeText;
  return p;
}

void SetCaller(Posting& p, const std::string& caller) {
  p.recipient = caller;
  p.posted_line = PostedReceiptText(caller);
}

// Joined without a separator, so ReportPath must bring its own backslash or end in the start of
// the file names.
std::string ReportFile(const RunContext& run, const std::string& name) {
  return run.config.ReportPath + name;
}

// Strips by length alone, so letter case on disk does not matter. With ReportPath "C:\DOOR\AB" the
// last separator is at 7 and the prefix is 10 - 7 - 1 = 2, so "ABRECEIPT.1" becomes "RECEIPT.1". A
// path that ends in a separator strips nothing.
std::string FoundReportName(const RunContext& run, const std::string& found) {
  const std::string& path = run.config.ReportPath;
  const size_t cut = path.find_last_of("\\/:");
  const size_t prefix = cut == std::string::npos ? path.size() : path.size() - cut - 1;
  return found.size() >= prefix ? found.substr(prefix) : found;
}

std::string NameOnDisk(const RunContext& run, const std::string& name) {
  const std::string host = dos::HostPath(ReportFile(run, name));
  const size_t cut = host.find_last_of('/');
  return FoundReportName(run, cut == std::string::npos ? host : host.substr(cut + 1));
}

RunStop ReportReasonLine(RunContext& run, const std::string& name, uint16_t code) {
  return StatusLine(run, kError,
                    ReasonText(dos::HostPath(ReportFile(run, name)), dos::FailureReason(code)));
}

// Unlike ReportReasonLine, this writes no status line: the failure itself becomes the stop of the
// run.
RunStop ReadFailure(const RunContext& run, const std::string& name, uint16_t code) {
  return RunStop::IoFailure("reading", dos::HostPath(ReportFile(run, name)), code);
}

RunStop OpenReport(RunContext& run, const std::string& name, compose::ReportReader& report,
                   bool& opened) {
  opened = false;
  if (RunStop stop = StatusLine(run, kProgress, ReadingText(name)); stop.now) return stop;
  // Placed after the status line, so that the reason reported below belongs to the open and not to
  // an earlier file call.
  dos::ForgetFailure();
  if (const uint16_t code = report.OpenPlain(ReportFile(run, name)); code != 0) {
    if (RunStop stop = StatusLine(run, kError, ReportNotOpenedText(name)); stop.now) return stop;
    return ReportReasonLine(run, name, code);
  }
  opened = true;
  return RunStop::GoOn();
}

RunStop OpenPostingBase(RunContext& run, const Posting& p, bool& opened) {
  opened = false;
  if (RunStop stop = StatusLine(run, kProgress, OpeningBaseText(p.base_file)); stop.now) {
    return stop;
  }
  std::string why;
  RunStop stop = p.receipt ? OpenUserBase(run, opened, why) : OpenSysopBase(run, opened, why);
  // Past this point the log still works but the base is not open, and why may hold the system's
  // reason.
  if (stop.now || opened) return stop;
  stop = StatusLine(run, kError, kBaseNotOpenedText);
  if (stop.now || why.empty()) return stop;
  return StatusLine(run, kError, why);
}

// Needs an open current base. A read error or a text that is too long returns before SaveMessage,
// so neither leaves a message in the base.
SaveOutcome ComposeAndSave(RunContext& run, const Posting& p, const compose::NextLine& next) {
  msgbase::MessageBase& base = *run.current_base;
  SaveOutcome outcome;
  size_t line_bytes = 0;
  // A base may fail to make what it composes in (a *.MSG compose file) and
  // tell only at the save.
  dos::ForgetFailure();
  outcome.read_error = compose::ComposeMessage(
      base,
      compose::MessageHeading{p.sender, p.recipient, p.subject_lead + ReadClockText().date, true},
      [&](std::string& line, bool& got) {
        const uint16_t code = next(line, got);
        // Counts each line with the one byte that ends it: lines of 10 and 0 characters make 11 +
        // 1 = 12. Only lines really delivered count.
        if (code == 0 && got) line_bytes += line.size() + 1;
        return code;
      });
  if (outcome.read_error != 0) return outcome;
  // The format would keep what fits and drop the rest; the report then
  // waits under a backup name, whole.
  const size_t largest = LargestTextOf(p.area_id);
  // A largest text of 0 means that the format sets no limit.
  if (largest != 0 && compose::ComposedTextBytes(line_bytes) > largest) {
    outcome.too_long_for = msgbase::FindBaseFormat(p.area_id[0])->name;
    return outcome;
  }
  outcome.saved = base.SaveMessage();
  // The message and the log before it are durable before the claim can go;
  // a save that cannot be made durable is a failed save.
  if (outcome.saved == 0) outcome.saved = dos::SyncChanges();
  // Fetched right away, because AfterSave makes further file calls for the log before it shows the
  // reason.
  if (outcome.saved != 0) outcome.reason = dos::FailureReason(outcome.saved);
  return outcome;
}

// Failures are collected in stop instead of returned early, so that every path closes the report
// and the base. The caller must deal with a read error first, since it would be logged here as a
// failed save.
RunStop AfterSave(RunContext& run, const Posting& p, const SaveOutcome& outcome,
                  const std::string& claim, const std::string& shown,
                  const std::function<void()>& close_report) {
  RunStop stop;
  if (!outcome.posted()) {
    if (!outcome.too_long_for.empty()) {
      stop = StatusLine(run, kError, TooLongText(shown, outcome.too_long_for));
    } else {
      stop = StatusLine(run, kError, kNotSavedText);
      if (!stop.now) {
        stop = StatusLine(run, kError, ReasonText(BaseHostPath(p.area_id), outcome.reason));
      }
    }
    // The report is closed before its file is renamed, and in the other branch before it is
    // erased.
    close_report();
    if (stop.now) {
      // The log has failed, and BackUp would need it for every name it tries, so the report just
      // gets its own name back for a later run.
      ReturnClaim(run, p, claim);
    } else {
      stop = BackUp(run, p, claim, shown);
    }
  } else {
    // The message is in the base now: the claim goes whatever the log does.
    stop = StatusLine(run, kProgress, p.posted_line);
    close_report();
    if (!stop.now) stop = StatusLine(run, kProgress, ErasingText(shown));
    if (stop.now) {
      (void)dos::DeleteFile(ReportFile(run, claim));  // the stop is what the run reports
    } else {
      stop = EraseClaim(run, claim);
    }
  }
  CloseCurrentBase(run);
  return stop;
}

// A backslash would make the name a directory path, so that character is
// never tried.
RunStop BackUp(RunContext& run, const Posting& p, const std::string& claim,
               const std::string& shown) {
  const std::string from = ReportFile(run, claim);
  for (int b = kFirstBackup; b <= kLastBackup; ++b) {
    // The stem takes one more character: "RECEIPT.BA" gives "RECEIPT.BAK", then "RECEIPT.BAL" and
    // so on.
    const std::string backup = dos::InLetterCaseOf(claim, p.backup_stem + static_cast<char>(b));
    if (RunStop stop = StatusLine(run, kError, RenamingText(shown, backup)); stop.now) {
      ReturnClaim(run, p, claim);
      return stop;
    }
    if (b == '\\') continue;
    // Any refusal, whatever its code, moves on to the next character.
    if (dos::RenameFileKeepingCase(from, ReportFile(run, backup)) == 0) {
      return RunStop::GoOn();
    }
  }
  // The file already has the name it would be given back.
  if (claim == p.report) return RunStop::GoOn();
  // Clears what the refused backup names left behind, so the reason logged below is that of this
  // last rename.
  dos::ForgetFailure();
  const uint16_t code = dos::RenameFileKeepingCase(from, ReportFile(run, p.report));
  if (code == 0) return RunStop::GoOn();
  if (RunStop stop = StatusLine(run, kError, KeepingClaimText(p.report, claim)); stop.now) {
    return stop;
  }
  return ReportReasonLine(run, claim, code);
}

// A refused delete is logged and the run goes on; only a failed log write comes back as a stop.
RunStop EraseClaim(RunContext& run, const std::string& claim) {
  dos::ForgetFailure();
  const uint16_t code = dos::DeleteFile(ReportFile(run, claim));
  if (code == 0) return RunStop::GoOn();
  if (RunStop stop = StatusLine(run, kError, ClaimNotErasedText(claim)); stop.now) return stop;
  return ReportReasonLine(run, claim, code);
}

void ReturnClaim(const RunContext& run, const Posting& p, const std::string& claim) {
  // Refused, the claim stays, and the next run of the node settles it.
  (void)dos::RenameFileKeepingCase(ReportFile(run, claim), ReportFile(run, p.report));
}

}  // namespace app
