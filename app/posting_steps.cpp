#include "app/posting_steps.h"

#include "app/clock_text.h"
#include "app/current_base.h"
#include "app/status_line.h"
#include "app/status_texts.h"
#include "compose/report_reader.h"
#include "platform/dos_file.h"

namespace {

// The first and last backup characters: 'K' and byte 255.
constexpr int kFirstBackup = 75;
constexpr int kLastBackup = 255;

}  // namespace

Posting ReceiptPosting(const RunContext& run) {
  Posting p;
  p.report = "RECEIPT." + NodeText(run);
  p.backup_stem = "RECEIPT.BA";
  p.receipt = true;
  p.base_file = run.config.UserBaseFile;
  p.sender = run.config.SysopName;
  p.subject_lead = "Receipt for ";
  SetCaller(p, "");
  return p;
}

Posting ChargePosting(const RunContext& run) {
  Posting p;
  p.report = "LASTCHG." + NodeText(run);
  p.backup_stem = "LASTCHG.BA";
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

std::string ReportFile(const RunContext& run, const std::string& name) {
  return run.config.ReportPath + name;
}

RunStop ReadFailure(const RunContext& run, const std::string& name, uint16_t code) {
  return RunStop::IoFailure("reading", dos::HostPath(ReportFile(run, name)), code);
}

RunStop OpenReport(RunContext& run, const std::string& name, ReportReader& report, bool& opened) {
  opened = false;
  if (RunStop stop = StatusLine(run, kProgress, ReadingText(name)); stop.now) return stop;
  if (report.Open(ReportFile(run, name)) != 0) {
    return StatusLine(run, kError, ReportNotOpenedText(name));
  }
  opened = true;
  return RunStop::GoOn();
}

RunStop OpenPostingBase(RunContext& run, const Posting& p, bool& opened) {
  opened = false;
  if (RunStop stop = StatusLine(run, kProgress, OpeningBaseText(p.base_file)); stop.now) {
    return stop;
  }
  RunStop stop = p.receipt ? OpenUserBase(run, opened) : OpenSysopBase(run, opened);
  if (stop.now || opened) return stop;
  return StatusLine(run, kError, kBaseNotOpenedText);
}

uint16_t ComposeAndSave(RunContext& run, const Posting& p, const NextLine& next,
                        uint16_t& read_error) {
  MessageBase& base = *run.current_base;
  read_error = ComposeMessage(
      base, MessageHeading{p.sender, p.recipient, p.subject_lead + ReadClockText().date, true},
      next);
  if (read_error != 0) return read_error;
  const uint16_t saved = base.SaveMessage();
  // The message and the log before it are durable before the claim can go;
  // a save that cannot be made durable is a failed save.
  return saved != 0 ? saved : dos::SyncChanges();
}

RunStop AfterSave(RunContext& run, const Posting& p, uint16_t saved, const std::string& claim,
                  const std::string& shown, const std::function<void()>& close_report) {
  RunStop stop;
  if (saved != 0) {
    stop = StatusLine(run, kError, kNotSavedText);
    close_report();
    if (stop.now) {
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
    const std::string backup = p.backup_stem + static_cast<char>(b);
    if (RunStop stop = StatusLine(run, kError, RenamingText(shown, backup)); stop.now) {
      ReturnClaim(run, p, claim);
      return stop;
    }
    if (b == '\\') continue;
    if (dos::RenameFileKeepingCase(from, ReportFile(run, backup)) == 0) {
      return RunStop::GoOn();
    }
  }
  if (dos::RenameFileKeepingCase(from, ReportFile(run, p.report)) == 0) return RunStop::GoOn();
  return StatusLine(run, kError, KeepingClaimText(p.report, claim));
}

RunStop EraseClaim(RunContext& run, const std::string& claim) {
  if (dos::DeleteFile(ReportFile(run, claim)) == 0) return RunStop::GoOn();
  return StatusLine(run, kError, ClaimNotErasedText(claim));
}

void ReturnClaim(const RunContext& run, const Posting& p, const std::string& claim) {
  // Refused, the claim stays, and the next run of the node settles it.
  (void)dos::RenameFileKeepingCase(ReportFile(run, claim), ReportFile(run, p.report));
}
