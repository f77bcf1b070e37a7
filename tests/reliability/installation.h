// A posting installation for whole-program reliability tests: a directory
// holding a copy of rvquil and its RVQUIL.DAT, the door's report directory
// door/, and a user base in mail/users and a sysop base in mail/sysop of
// chosen formats (mail/ in the installation, or on a shared volume). Writes reports, says what
// their messages must read, and tells what became of each report afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/reliability/base_judge.h"
#include "tests/reliability/program_runs.h"

namespace reliability {

class Installation {
 public:
  // dir must exist; copies rvquil from the build into it (unless the test
  // runs the program in-process) and writes the configuration. With
  // create_bases the two bases are made (empty) now; otherwise the first
  // posting run creates them. Registers the built-in formats. mail_dir,
  // when given, holds users/ and sysop/ instead of dir/mail (another
  // machine's installation may share it).
  Installation(const std::string& dir, char user_letter, char sysop_letter, bool create_bases,
               bool copy_program = true, const std::string& mail_dir = "");

  const std::string& dir() const { return dir_; }
  const std::string& program() const { return program_; }
  std::string door() const { return dir_ + "/door"; }
  char user_letter() const { return user_letter_; }
  char sysop_letter() const { return sysop_letter_; }
  std::string UserBasePath() const;  // as SetBasePath takes it
  std::string SysopBasePath() const;
  static constexpr const char* kSysopName = "Jane Sysop";

  // The rvquil arguments of a posting run for the node.
  static std::vector<std::string> PostArgs(int node) { return {"-N" + std::to_string(node)}; }

  void WriteReport(const std::string& name, const std::string& bytes) const;
  // A posting run of the node in this installation, its standard output
  // and error into the file output in dir().
  Launch PostLaunch(int node, const std::string& output = "out.txt") const;
  // One posting run of the node, left alone (as user_id unless -1): its
  // exit status. Standard output and error go to Output().
  int Post(int node, int user_id = -1) const;
  std::string Output() const;
  // The status lines of the last run in RVQUIL.LOG, each "<marker> <text>"
  // with the time taken out.
  std::vector<std::string> LastRunLines() const;
  // Makes both bases, empty, where none is (the constructor's create_bases).
  void CreateBases() const;

 private:
  std::string dir_, mail_dir_, program_;
  char user_letter_, sysop_letter_;
};

// A receipt for the caller, and a charge summary, both made unique by tag.
std::string ReceiptReport(const std::string& caller, const std::string& tag);
std::string LastChargeReport(const std::string& tag);
// The lines of a report as a DOS text file of CR LF lines.
std::vector<std::string> ReportLines(const std::string& bytes);
// The text of the message a posting run makes of these report lines.
std::string PostedText(const std::vector<std::string>& report_lines);
// Saves the message a posting run makes of these report lines into a base,
// as a run that got that far would have; false when the save fails.
bool SavePostedMessage(char letter, const std::string& base_path, const std::string& sender,
                       const std::string& recipient, const std::vector<std::string>& report_lines);

// What became of one report after runs that may have failed or been killed.
struct ReportFate {
  int messages = 0;             // messages in the base with the report's text
  bool under_own_name = false;  // the report is still there, unchanged
  int under_backup = 0;         // copies of it under backup names (<name>.BA?)
  int under_claim = 0;          // copies of it under claim names (<report name>.*)
  // Never neither: a message, or the report under some name.
  bool kept() const { return messages > 0 || files() > 0; }
  // Names that still hold the report.
  int files() const { return int{under_own_name} + under_backup + under_claim; }
};

// report_name is e.g. "RECEIPT.3"; backups are the report's stem + ".BA?",
// claims the report name + "." + anything. Looks up names without regard to
// letter case.
ReportFate FateOf(const std::string& door, const std::string& report_name,
                  const std::string& report_bytes, const BaseReading& base);

}  // namespace reliability
