#include "app/report_posting.h"

#include "app/clock_text.h"
#include "app/current_base.h"
#include "app/report_reader.h"
#include "app/status_line.h"
#include "app/version.h"
#include "platform/dos_file.h"
#include "support/text.h"

namespace {

// The first and last backup characters: 'K' and byte 255.
constexpr int kFirstBackup = 75;
constexpr int kLastBackup = 255;

// What tells the two reports apart.
struct Posting {
  std::string report;       // "RECEIPT." or "LASTCHG." with the node
  std::string backup_stem;  // "RECEIPT.BA" or "LASTCHG.BA"
  bool user_base = true;
  std::string base_file;  // shown in "Opening Message Base: "
  std::string sender;
  std::string recipient;
  std::string subject_lead;  // "Receipt for " or "New Charge on "
  std::string posted_line;   // the success line
};

std::string ReportFile(const RunContext& run, const std::string& name) {
  return run.config.ReportPath + name;
}

RunStop ReadFailure(const RunContext& run, const Posting& p, uint16_t code) {
  return RunStop::IoFailure("reading", dos::HostPath(ReportFile(run, p.report)), code);
}

// Moves the report to the first backup name that is free. A backslash would
// make the name a directory path, so that character is never tried.
RunStop BackUpReport(RunContext& run, const Posting& p) {
  const std::string from = ReportFile(run, p.report);
  for (int b = kFirstBackup; b <= kLastBackup; ++b) {
    const std::string suffix(1, static_cast<char>(b));
    if (RunStop stop =
            StatusLine(run, kError, "Renaming " + p.report + " to " + p.backup_stem + suffix);
        stop.now) {
      return stop;
    }
    if (b == '\\') continue;
    if (dos::RenameFile(from, ReportFile(run, p.backup_stem + suffix)) == 0) break;
  }
  return RunStop::GoOn();
}

// Steps from "Opening Message Base: " on; the report is open at its start.
RunStop PostOpenReport(RunContext& run, const Posting& p, ReportReader& report) {
  if (RunStop stop = StatusLine(run, kProgress, "Opening Message Base: " + p.base_file); stop.now) {
    return stop;
  }
  bool opened = false;
  RunStop stop = p.user_base ? OpenUserBase(run, opened) : OpenSysopBase(run, opened);
  if (stop.now) return stop;
  if (!opened) {
    if (stop = StatusLine(run, kError, "Error opening Message Base!"); stop.now) return stop;
    report.Close();
    return BackUpReport(run, p);
  }

  MessageBase& base = *run.current_base;
  base.BeginNewMessage();
  base.SetUnscannedFlag(true);
  base.SetLocalFlag(true);
  base.SetPrivateFlag(true);
  base.SetSenderName(p.sender);
  base.SetRecipientName(p.recipient);
  base.SetSubjectText(p.subject_lead + ReadClockText().date);
  base.PutKludge(std::string("\x01PID: Ravenquill ") + kVersionText);
  for (;;) {
    std::string line;
    bool got = false;
    if (uint16_t code = report.ReadLine(line, got); code != 0) {
      CloseCurrentBase(run);  // nothing was saved; the report stays as it is
      return ReadFailure(run, p, code);
    }
    if (!got) break;
    base.PutLine(line);
  }
  base.PutLine("");
  base.PutLine(std::string("--- Ravenquill ") + kVersionText);
  base.PutLine("");

  if (base.SaveMessage() != 0) {
    stop = StatusLine(run, kError, "Error saving Message...");
    report.Close();
    if (!stop.now) stop = BackUpReport(run, p);
  } else {
    // The message is in the base now: the report goes whatever the log does.
    stop = StatusLine(run, kProgress, p.posted_line);
    report.Close();
    if (!stop.now) stop = StatusLine(run, kProgress, "Erasing " + p.report);
    // A report that cannot be deleted is left; nothing else depends on it.
    (void)dos::DeleteFile(ReportFile(run, p.report));
  }
  CloseCurrentBase(run);
  return stop;
}

// "Reading <report> ..." and opening it; opened is false after the
// "Error opening" line.
RunStop OpenReport(RunContext& run, const Posting& p, ReportReader& report, bool& opened) {
  opened = false;
  if (RunStop stop = StatusLine(run, kProgress, "Reading " + p.report + " ..."); stop.now) {
    return stop;
  }
  if (report.Open(ReportFile(run, p.report)) != 0) {
    return StatusLine(run, kError, "Error opening " + p.report);
  }
  opened = true;
  return RunStop::GoOn();
}

}  // namespace

std::string CallerNameIn(const std::string& line) {
  if (UpperText(line.substr(0, 13)) != "CALLER......:") return {};
  return line.size() > 14 ? line.substr(14) : std::string();
}

RunStop PostReceipt(RunContext& run) {
  Posting p;
  p.report = "RECEIPT." + NodeText(run);
  p.backup_stem = "RECEIPT.BA";
  p.user_base = true;
  p.base_file = run.config.UserBaseFile;
  p.sender = run.config.SysopName;
  p.subject_lead = "Receipt for ";

  ReportReader report;
  bool opened = false;
  if (RunStop stop = OpenReport(run, p, report, opened); stop.now || !opened) return stop;
  std::string caller;
  while (caller.empty()) {
    std::string line;
    bool got = false;
    if (uint16_t code = report.ReadLine(line, got); code != 0) return ReadFailure(run, p, code);
    if (!got) break;
    caller = CallerNameIn(line);
  }
  report.Close();
  p.recipient = caller;
  p.posted_line = "Posting Receipt to: " + caller;

  if (RunStop stop = OpenReport(run, p, report, opened); stop.now || !opened) return stop;
  return PostOpenReport(run, p, report);
}

RunStop PostLastCharge(RunContext& run) {
  Posting p;
  p.report = "LASTCHG." + NodeText(run);
  p.backup_stem = "LASTCHG.BA";
  p.user_base = false;
  p.base_file = run.config.SysopBaseFile;
  p.sender = "Ravenquill";
  p.recipient = run.config.SysopName;
  p.subject_lead = "New Charge on ";
  p.posted_line = "Posting Last Charge Information";

  ReportReader report;
  bool opened = false;
  if (RunStop stop = OpenReport(run, p, report, opened); stop.now || !opened) return stop;
  return PostOpenReport(run, p, report);
}
