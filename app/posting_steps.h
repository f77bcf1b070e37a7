// The steps the postings of new reports and the settling of claims share.
// A report being posted lies under its claim name (report_claim.h); these
// steps compose its message, save it, and then erase the claim, or move it
// to the first free backup name, or give it back its own name. The lines
// they write are those of status_texts.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/run_context.h"
#include "app/run_stop.h"
#include "compose/message_compose.h"

namespace compose {

class ReportReader;

}  // namespace compose

namespace app {

// What tells the two reports apart.
struct Posting {
  std::string report;       // "RECEIPT." or "LASTCHG." with the node, as spelled on disk
  std::string area_id;      // of the user or the sysop base
  std::string backup_stem;  // "RECEIPT.BA" or "LASTCHG.BA"
  bool receipt = true;      // the recipient is the caller named in the report
  std::string base_file;    // shown in OpeningBaseText
  std::string sender;
  std::string recipient;     // the receipt's is set once the caller is known
  std::string subject_lead;  // "Receipt for " or "New Charge on "
  std::string posted_line;   // the success line
};

Posting ReceiptPosting(const RunContext& run);
Posting ChargePosting(const RunContext& run);
// For a receipt: the recipient and success line of this caller.
void SetCaller(Posting& p, const std::string& caller);

// A name in the report directory.
std::string ReportFile(const RunContext& run, const std::string& name);
// The name a directory search of the report directory found, as ReportFile
// takes it (ReportPath is a plain prefix whose last part may begin names).
std::string FoundReportName(const RunContext& run, const std::string& found);
// The name as the report directory spells it on disk (RECEIPT.1 found as
// receipt.1); as given when it is not there. The log names files so.
std::string NameOnDisk(const RunContext& run, const std::string& name);
// The ReasonText line for the failure code of a step on name in the report
// directory (dos::ForgetFailure before that step).
RunStop ReportReasonLine(RunContext& run, const std::string& name, uint16_t code);
// The stop for a read error inside the report file name.
RunStop ReadFailure(const RunContext& run, const std::string& name, uint16_t code);

// ReadingText and opening the report or claim name in the report
// directory, which must be a plain file (a FIFO is never waited on);
// opened is false after ReportNotOpenedText and its reason line. The
// RunStop is a failed log write.
RunStop OpenReport(RunContext& run, const std::string& name, compose::ReportReader& report,
                   bool& opened);
// OpeningBaseText and the posting's base; opened tells whether
// run.current_base holds it, and is false after kBaseNotOpenedText (and the
// system's reason, when it gave one). The RunStop is a failed log write.
RunStop OpenPostingBase(RunContext& run, const Posting& p, bool& opened);

// How composing and saving a message ended.
struct SaveOutcome {
  uint16_t saved = 0;        // SaveMessage's answer (0 when it was not asked)
  uint16_t read_error = 0;   // the report could not be read: nothing saved
  std::string too_long_for;  // the format whose message cannot hold the whole text
                             // (nothing saved); empty when it fits
  std::string reason;        // why SaveMessage failed, as the system says

  bool posted() const { return read_error == 0 && too_long_for.empty() && saved == 0; }
};

// Composes the message on the current base from the report's lines and
// saves it, unless the text as composed is longer than the base's format
// holds (a Squish message keeps what fits and drops the rest).
SaveOutcome ComposeAndSave(RunContext& run, const Posting& p, const compose::NextLine& next);

// After ComposeAndSave (without a read error): when posted, the success
// line, ErasingText of shown and the claim erased; otherwise TooLongText of
// shown, or kNotSavedText and its reason, and the claim moved to a backup.
// close_report runs between the first line and what is done to the claim.
// The current base is closed in every case.
RunStop AfterSave(RunContext& run, const Posting& p, const SaveOutcome& outcome,
                  const std::string& claim, const std::string& shown,
                  const std::function<void()>& close_report);

// Moves the claim to the first free backup name from <stem>K up (spelled in
// the claim's letter case, as the rename makes it), with a RenamingText of
// shown for each name tried; when every one is refused, back to the
// report's own name, and failing that it stays. A claim that is the
// report's own name (a report backed up before it was claimed) stays.
RunStop BackUp(RunContext& run, const Posting& p, const std::string& claim,
               const std::string& shown);
// Erases a claim whose message is in the base (ClaimNotErasedText when
// that fails: the next run finds it posted and tries again).
RunStop EraseClaim(RunContext& run, const std::string& claim);
// Gives a claim back the report's own name when a run stops before its
// message is saved; should that be refused, the claim stays for the next
// run of the node.
void ReturnClaim(const RunContext& run, const Posting& p, const std::string& claim);

}  // namespace app
