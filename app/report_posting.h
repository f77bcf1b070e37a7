// The two posting runs: RECEIPT.<node> as a private message from the sysop
// to the caller named in it, into the user base; LASTCHG.<node> as a
// private message from Ravenquill to the sysop, into the sysop base. A
// report is deleted only after SaveMessage answered 0; one that could not be
// posted is renamed to the first free backup name (<name>.BAK, .BAL, ...),
// never over an existing one. Every step is a status line.
#pragma once

#include "app/run_context.h"
#include "app/run_stop.h"

// The RunStop is an input/output failure: a read error inside the report or
// a failed log write. Once the message is saved the report is deleted even
// when a status line after it fails, so that it is never posted twice.
RunStop PostReceipt(RunContext& run);
RunStop PostLastCharge(RunContext& run);

// The caller's name in a receipt line, or empty: the line's first 13
// characters in upper case must be "CALLER......:"; the name is everything
// from the 15th character on, exactly as written.
std::string CallerNameIn(const std::string& line);
