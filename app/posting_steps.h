// The steps the postings of new reports and the settling of claims share.
// A report being posted lies under its claim name (report_claim.h); these
// steps compose its message, save it, and then erase the claim, or move it
// to the first free backup name, or give it back its own name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/run_context.h"
#include "app/run_stop.h"
#include "compose/message_compose.h"

// What tells the two reports apart.
struct Posting {
  std::string report;       // "RECEIPT." or "LASTCHG." with the node
  std::string backup_stem;  // "RECEIPT.BA" or "LASTCHG.BA"
  bool receipt = true;      // the recipient is the caller named in the report
  std::string base_file;    // shown in "Opening Message Base: "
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
// The stop for a read error inside the report file name.
RunStop ReadFailure(const RunContext& run, const std::string& name, uint16_t code);

// ":" "Opening Message Base: " and the posting's base; opened tells whether
// run.current_base holds it. The RunStop is a failed log write.
RunStop OpenPostingBase(RunContext& run, const Posting& p, bool& opened);

// Composes the message on the current base from the report's lines and
// saves it: SaveMessage's answer, or read_error set (nothing saved).
uint16_t ComposeAndSave(RunContext& run, const Posting& p, const NextLine& next,
                        uint16_t& read_error);

// After SaveMessage answered saved: on 0 the success line, "Erasing "
// shown and the claim erased; otherwise "Error saving Message..." and the
// claim moved to a backup. close_report runs between the first line and
// what is done to the claim. The current base is closed in every case.
RunStop AfterSave(RunContext& run, const Posting& p, uint16_t saved, const std::string& claim,
                  const std::string& shown, const std::function<void()>& close_report);

// Moves the claim to the first free backup name from <stem>K up, with a
// "Renaming <shown> to ..." line for each name tried; when every one is
// refused, back to the report's own name, and failing that it stays.
RunStop BackUp(RunContext& run, const Posting& p, const std::string& claim,
               const std::string& shown);
// Erases a claim whose message is in the base ("Cannot remove" when that
// fails: the next run finds it posted and tries again).
RunStop EraseClaim(RunContext& run, const std::string& claim);
// Gives a claim back the report's own name when a run stops before its
// message is saved; should that be refused, the claim stays for the next
// run of the node.
void ReturnClaim(const RunContext& run, const Posting& p, const std::string& claim);
