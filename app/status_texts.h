// The texts of a posting run's status lines, each by name, exactly as the
// sysop reads them on the screen and in RVQUIL.LOG (StatusLine adds the
// marker and the time). A report or claim is named as the run names it
// ("RECEIPT.1", "LASTCHG.1.POSTING-19960305-140709"); a base by its file
// name field. A new status line is a new name here.
#pragma once

#include <string>

namespace app {

// Progress lines (':').

inline std::string ReadingText(const std::string& report) { return "Reading " + report + " ..."; }
inline std::string OpeningBaseText(const std::string& base_file) {
  return "Opening Message Base: " + base_file;
}
// The receipt's success line; the caller's name may be empty.
inline std::string PostedReceiptText(const std::string& caller) {
  return "Posting Receipt to: " + caller;
}
constexpr char kPostedChargeText[] = "Posting Last Charge Information";
inline std::string ErasingText(const std::string& report) { return "Erasing " + report; }
// A claim whose message a run that died had saved already.
inline std::string AlreadyPostedText(const std::string& claim) {
  return "Already posted, erasing " + claim;
}
constexpr char kFinishedText[] = "Finished!";

// Error lines ('!').

inline std::string ReportNotOpenedText(const std::string& report) {
  return "Error opening " + report;
}
inline std::string NoBaseDirectoryText(const std::string& base_file) {
  return "Msg Base " + base_file + ": Path does not exist!";
}
// A base found under two spellings (host paths): the one used and the other.
inline std::string BaseTwiceText(const std::string& base_file, const std::string& used,
                                 const std::string& other) {
  return "Msg Base " + base_file + " exists twice: using " + used + ", not " + other;
}
constexpr char kBaseNotOpenedText[] = "Error opening Message Base!";
constexpr char kNotSavedText[] = "Error saving Message...";
// One line for each backup name tried.
inline std::string RenamingText(const std::string& report, const std::string& backup) {
  return "Renaming " + report + " to " + backup;
}
// Every backup name and the report's own were refused.
inline std::string KeepingClaimText(const std::string& report, const std::string& claim) {
  return "Keeping " + report + " as " + claim;
}
// A claim whose message is in the base and that could not be erased.
inline std::string ClaimNotErasedText(const std::string& claim) { return "Cannot remove " + claim; }
// A report that could not be moved to its claim name.
inline std::string ReportNotClaimedText(const std::string& report) {
  return "Cannot remove " + report + ", not posted";
}
// A claim whose message is in the base more than once, or whose base
// cannot be opened.
inline std::string MayHavePostedText(const std::string& report) {
  return "Interrupted run may have posted " + report;
}
// Why the error line before it happened, as the system says it: the host
// path of the file or directory and the reason ("/bbs/door/RECEIPT.1:
// Permission denied"). It follows the line it explains.
inline std::string ReasonText(const std::string& path, const std::string& reason) {
  return path + ": " + reason;
}
// A report whose whole text the format of its base cannot hold; it goes to
// a backup name rather than in cut.
inline std::string TooLongText(const std::string& report, const std::string& format) {
  return report + " is too long for a " + format + " message";
}
// A receipt in which no caller line gives a name; it goes to a backup name.
inline std::string NoCallerText(const std::string& report) { return "No caller in " + report; }
// The node's lock in RVQUIL.LCK: held by another run, refused by the file
// system, or its file not to be made.
inline std::string NodeBusyText(const std::string& node) {
  return "Node " + node + " is in use by another run, not posted";
}
constexpr char kNoLocksText[] = "Cannot lock RVQUIL.LCK, not posted";
constexpr char kNoLockFileText[] = "Cannot open RVQUIL.LCK, not posted";
// RVQUIL.DAT missing at the start, and still missing after setup.
constexpr char kNoConfigText[] = "Error opening RVQUIL.DAT... Running SETUP.";
constexpr char kConfigStillMissingText[] = "Error re-opening RVQUIL.DAT... Exiting.";

}  // namespace app
