// Claim names. While a run posts a report, the report lies under a name of
// its own node: the report's name, ".POSTING-" and the date and time of the
// claim, e.g. RECEIPT.1.POSTING-19960305-140709 (on disk in the letter case
// the door gave the report). The door only ever writes RECEIPT.<node> and
// LASTCHG.<node>, so a claim is never taken for a report, and one that a
// run left behind when it died is found by the next run of its node.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace app {

// The claim name of report ("RECEIPT.1") made at this moment.
std::string ClaimName(const std::string& report, const dos::ClockReading& at);
// True when name is a claim name of report in any letter case; minute then
// holds the claim's time to the minute, as the number YYYYMMDDHHMM.
bool ReadClaimName(const std::string& report, const std::string& name, int64_t& minute);
// The wildcard pattern that finds the claims of report in a directory search.
std::string ClaimPattern(const std::string& report);

// The minute of a message's date and time texts ("MM-DD-YY", "HH:MM" or
// "HH:MM:SS") as
// YYYYMMDDHHMM, years 80 to 99 taken as 19xx and the others as 20xx; -1
// when the texts are no date and time.
int64_t MessageMinute(const std::string& date, const std::string& time);

}  // namespace app
