#include "app/claim_settling.h"

#include <algorithm>
#include <vector>

#include "app/current_base.h"
#include "app/posted_copies.h"
#include "app/report_claim.h"
#include "app/report_posting.h"
#include "app/status_line.h"
#include "app/status_texts.h"
#include "compose/report_reader.h"
#include "platform/dos_file.h"
#include "platform/dos_text.h"
#include "support/text.h"

namespace app {

namespace {

struct Claim {
  std::string name;    // as spelled on disk
  int64_t minute = 0;  // when it was made, YYYYMMDDHHMM
};

std::vector<Claim> FindClaims(const RunContext& run, const Posting& p) {
  std::vector<Claim> claims;
  dos::FindState state;
  dos::FindEntry entry;
  for (uint16_t code = dos::FindFirst(ReportFile(run, ClaimPattern(p.report)), 0, state, entry);
       code == 0; code = dos::FindNext(state, entry)) {
    Claim c;
    const std::string name = FoundReportName(run, entry.name);
    if (ReadClaimName(p.report, name, c.minute)) {
      c.name = name;
      claims.push_back(c);
    }
  }
  // Oldest first: the names sort by their time, in any letter case.
  std::sort(claims.begin(), claims.end(), [](const Claim& a, const Claim& b) {
    return support::UpperText(a.name) < support::UpperText(b.name);
  });
  return claims;
}

// True when the claim is one more name of the report or of one of its
// backups: the rename that made it, or the one that was taking it away,
// linked the new name and was killed before it unlinked the old one.
bool IsSecondName(const RunContext& run, const Posting& p, const std::string& claim) {
  dos::FileIdentity claimed, other;
  if (dos::IdentifyFile(ReportFile(run, claim), claimed) != 0) return false;
  if (dos::IdentifyFile(ReportFile(run, p.report), other) == 0 && other == claimed) return true;
  dos::FindState state;
  dos::FindEntry entry;
  for (uint16_t code = dos::FindFirst(ReportFile(run, p.backup_stem + "?"), 0, state, entry);
       code == 0; code = dos::FindNext(state, entry)) {
    if (dos::IdentifyFile(ReportFile(run, FoundReportName(run, entry.name)), other) == 0 &&
        other == claimed) {
      return true;
    }
  }
  return false;
}

// Every line of the claim, read as a report is; the code of a read error.
uint16_t ReadLines(compose::ReportReader& report, std::vector<std::string>& lines) {
  for (;;) {
    std::string line;
    bool got = false;
    if (uint16_t code = report.ReadLine(line, got); code != 0) return code;
    if (!got) return 0;
    lines.push_back(line);
  }
}

std::string CallerIn(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::string caller = CallerNameIn(line); !caller.empty()) return caller;
  }
  return "";
}

RunStop Undecided(RunContext& run, const Posting& p, const std::string& claim) {
  if (RunStop stop = StatusLine(run, kError, MayHavePostedText(p.report)); stop.now) return stop;
  return BackUp(run, p, claim, claim);
}

RunStop SettleClaim(RunContext& run, Posting p, const Claim& claim) {
  p.report = dos::InLetterCaseOf(claim.name, p.report);  // as it is named on disk again
  if (IsSecondName(run, p, claim.name)) {
    // The other name holds the report; taking this one away loses nothing.
    (void)dos::DeleteFile(ReportFile(run, claim.name));
    return RunStop::GoOn();
  }
  compose::ReportReader report;
  bool opened = false;
  if (RunStop stop = OpenReport(run, claim.name, report, opened); stop.now || !opened) return stop;
  std::vector<std::string> lines;
  if (uint16_t code = ReadLines(report, lines); code != 0) {
    return ReadFailure(run, claim.name, code);
  }
  report.Close();
  if (p.receipt) {
    const std::string caller = CallerIn(lines);
    if (caller.empty()) {
      // Read as a new receipt is: to nobody it is not posted.
      if (RunStop stop = StatusLine(run, kError, NoCallerText(claim.name)); stop.now) return stop;
      return BackUp(run, p, claim.name, claim.name);
    }
    SetCaller(p, caller);
  }

  if (RunStop stop = OpenPostingBase(run, p, opened); stop.now) return stop;
  if (!opened) return Undecided(run, p, claim.name);
  const int copies = CountPostedCopies(*run.current_base, p.recipient, lines, claim.minute);
  if (copies == 1) {
    RunStop stop = StatusLine(run, kProgress, AlreadyPostedText(claim.name));
    if (!stop.now) stop = EraseClaim(run, claim.name);
    CloseCurrentBase(run);
    return stop;
  }
  if (copies > 1) {
    RunStop stop = Undecided(run, p, claim.name);
    CloseCurrentBase(run);
    return stop;
  }
  size_t next = 0;
  const SaveOutcome outcome = ComposeAndSave(run, p, [&](std::string& line, bool& got) {
    got = next < lines.size();
    line = got ? lines[next++] : std::string();
    return uint16_t{0};
  });
  return AfterSave(run, p, outcome, claim.name, claim.name, [] {});
}

}  // namespace

RunStop SettleClaims(RunContext& run, const Posting& p) {
  for (const Claim& claim : FindClaims(run, p)) {
    if (RunStop stop = SettleClaim(run, p, claim); stop.now) return stop;
  }
  return RunStop::GoOn();
}

}  // namespace app
