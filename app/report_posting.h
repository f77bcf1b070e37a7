// The two posting runs: RECEIPT.<node> as a private message from the sysop
// to the caller named in it, into the user base; LASTCHG.<node> as a
// private message from Ravenquill to the sysop, into the sysop base.
//
// A report is posted exactly once or stays a file. The run holds its
// node's lock in RVQUIL.LCK (node_lock.h) throughout, so no other run of
// the node works beside it. Once a report has been opened for reading it is
// moved to a claim name (report_claim.h) with the rename that never
// replaces: a report that cannot be moved could not be deleted either, and
// is left as it is, not posted. The message is composed from the open
// file; after SaveMessage answered 0 the claim is deleted; a report that
// could not be posted goes from its claim to the first free backup name
// (<name>.BAK, .BAL, ...), never over an existing one. A claim left by a
// run that died is settled by the next run of the node before it looks at
// new reports (claim_settling.h). Every step is a status line.
#pragma once

#include "app/run_context.h"
#include "app/run_stop.h"

namespace app {

// Takes the node lock, settles claims of both reports, then posts the
// receipt and the charge summary. Without the lock (another run of the
// node held it through every retry, or the file system has no locks) it
// writes a '!' line and touches no report.
RunStop PostReports(RunContext& run);

// The RunStop is an input/output failure: a read error inside the report or
// a failed log write. Once the message is saved the report is deleted even
// when a status line after it fails, so that it is never posted twice; a
// stop before that gives the report its own name back.
RunStop PostReceipt(RunContext& run);
RunStop PostLastCharge(RunContext& run);

// The caller's name in a receipt line, or empty: the line's first 13
// characters in upper case must be "CALLER......:"; the name is the rest,
// from the 15th character when the 14th is a blank (from the 14th
// otherwise), without the blanks and tabs at its end, so that a mail scan
// for the name finds it. A receipt with no name on any caller line is not
// posted.
std::string CallerNameIn(const std::string& line);

}  // namespace app
