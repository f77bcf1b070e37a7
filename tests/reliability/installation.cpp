/*
 * Sets up a directory in which a posting program can run, starts it there, and works out
 * afterwards what became of each report. The constructor registers the formats and makes the
 * directories before it writes the configuration and, if asked, creates the bases, since each step
 * relies on the ones before. Launches and output reading then share the paths kept in the object.
 * The free functions build reports and the message text expected from them; FateOf compares that
 * text and the raw report bytes with the base and the door directory, and SettledFate reduces the
 * counts to one verdict.
 */
#include "tests/reliability/installation.h"

#include <cctype>
#include <filesystem>

#include "app/post_config.h"
#include "compose/message_compose.h"
#include "compose/version.h"
#include "msgbase/all_formats.h"
#include "msgbase/opener.h"
#include "tests/reliability/program_runs.h"
#include "tests/sample_config.h"
#include "tests/testkit/crlf_lines.h"
#include "tests/testkit/run_program.h"
#include "tests/testkit/temp_dir.h"

namespace reliability {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// With copy_program false, program_ stays empty, so PostLaunch then yields a launch without a
// program to start; such an installation serves only in-process runs.
Installation::Installation(const std::string& dir, char user_letter, char sysop_letter,
                           bool create_bases, bool copy_program, const std::string& mail_dir)
    : dir_(dir),
      mail_dir_(mail_dir.empty() ? dir + "/mail" : mail_dir),
      user_letter_(user_letter),
      sysop_letter_(sysop_letter) {
  msgbase::RegisterAllFormats();
  if (copy_program) program_ = testkit::CopyProgram("rvquil", dir_);
  // A directory that already exists is no error here, so a second installation can be given the
  // same mail_dir and share its users/ and sysop/.
  for (const std::string& d : {door(), mail_dir_ + "/users", mail_dir_ + "/sysop"}) {
    std::filesystem::create_directories(d);
  }
  app::PostConfig c = rvquil_test::SampleConfig(dir_ + "/", app::BaseTypeCode(user_letter),
                                                app::BaseTypeCode(sysop_letter));
  // The bases in mail_dir_, the sample's own mail/ unless another was given.
  c.UserBasePath = mail_dir_ + "/users";
  c.SysopBasePath = mail_dir_ + "/sysop/";
  c.SysopName = kSysopName;
  testkit::WriteHostFile(dir_ + "/RVQUIL.DAT", rvquil_test::RecordBytes(c));
  if (create_bases) CreateBases();
}

void Installation::CreateBases() const {
  for (auto [letter, path] :
       {std::pair{user_letter_, UserBasePath()}, std::pair{sysop_letter_, SysopBasePath()}}) {
    msgbase::BaseHandle base;
    // Opening is what creates a base that is not there yet, so closing it at once leaves it empty.
    // A failed open is passed over silently; callers see it only when they use the base later.
    if (msgbase::OpenArea(base, std::string(1, letter) + path)) msgbase::CloseArea(base);
  }
}

std::string Installation::UserBasePath() const {
  return BasePathIn(user_letter_, mail_dir_ + "/users", "USERS");
}

std::string Installation::SysopBasePath() const {
  return BasePathIn(sysop_letter_, mail_dir_ + "/sysop", "SYSOP");
}

void Installation::WriteReport(const std::string& name, const std::string& bytes) const {
  testkit::WriteHostFile(door() + "/" + name, bytes);
}

Launch Installation::PostLaunch(int node, const std::string& output) const {
  Launch l;
  l.program = program_;
  l.args = PostArgs(node);
  l.cwd = dir_;
  l.output_file = dir_ + "/" + output;
  return l;
}

int Installation::Post(int node, int user_id) const {
  Launch l = PostLaunch(node);
  l.user_id = user_id;
  return WaitProgram(StartProgram(l));
}

std::string Installation::Output() const { return testkit::ReadHostFile(dir_ + "/out.txt"); }

std::vector<std::string> Installation::LastRunLines() const {
  const std::string log = testkit::ReadHostFile(testkit::FindHostFile(dir_, "RVQUIL.LOG"));
  std::vector<std::string> lines;
  for (const std::string& line : testkit::CrLfLines(log)) {
    // Each run begins its part of the log with this line, so dropping what was gathered so far
    // leaves the lines of the last run alone.
    if (line.rfind("--- Created by", 0) == 0) lines.clear();
    // "<marker> HH:MM:SS <text>"
    if (line.size() > 11 && (line[0] == ':' || line[0] == '!')) {
      lines.push_back(line.substr(0, 2) + line.substr(11));
    }
  }
  return lines;
}

std::string ReceiptReport(const std::string& caller, const std::string& tag) {
  return "Thank you for your order, " + tag +
         "\r\n"
         "Caller......: " +
         caller +
         "\r\n"
         "Amount......: $25.00\r\n"
         "Reference...: " +
         tag + "\r\n";
}

std::string LastChargeReport(const std::string& tag) {
  return "Charged $25.00 for " + tag + "\r\nCard: VISA\r\n";
}

// A closing CR LF adds no empty line at the end: "a\r\nb\r\n" and "a\r\nb" both give a and b, and
// empty bytes give no lines. An empty line in the middle is kept. Without a final CR LF, end + 2
// passes the size, which ends the loop.
std::vector<std::string> ReportLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The text must match a posted message exactly, because FateOf compares whole texts: the report
// lines, an empty line, the version line and another empty line, with the PID kludge handed over
// separately.
std::string PostedText(const std::vector<std::string>& report_lines) {
  std::vector<std::string> lines = report_lines;
  lines.push_back("");
  lines.push_back(std::string("--- Ravenquill ") + compose::kVersionText);
  lines.push_back("");
  return ComposedText(std::string("\x01PID: Ravenquill ") + compose::kVersionText, lines);
}

bool SavePostedMessage(char letter, const std::string& base_path, const std::string& sender,
                       const std::string& recipient, const std::vector<std::string>& report_lines) {
  msgbase::BaseHandle base;
  if (!msgbase::OpenArea(base, std::string(1, letter) + base_path)) return false;
  size_t next = 0;
  (void)compose::ComposeMessage(*base,
                                compose::MessageHeading{sender, recipient, "Posted before", true},
                                [&](std::string& line, bool& got) -> uint16_t {
                                  // next is captured by reference and moves on with each call; got
                                  // turns false once the lines run out, which is how the composer
                                  // learns that the text has ended.
                                  got = next < report_lines.size();
                                  if (got) line = report_lines[next++];
                                  return 0;  // the lines are all in memory
                                });
  const bool saved = base->SaveMessage() == 0;
  // CloseArea stands first so that the base is closed even when the save failed; with the operands
  // swapped, a failed save would skip it.
  return msgbase::CloseArea(base) && saved;
}

ReportFate FateOf(const std::string& door, const std::string& report_name,
                  const std::string& report_bytes, const BaseReading& base) {
  ReportFate fate;
  std::string text = PostedText(ReportLines(report_bytes));
  for (const StoredMessage& m : base.messages) fate.messages += m.text == text;
  std::string own = testkit::FindHostFile(door, report_name);
  fate.under_own_name = !own.empty() && testkit::ReadHostFile(own) == report_bytes;
  // For "RECEIPT.3" the stem is "receipt.ba" and the claim "receipt.3.". A backup name has exactly
  // one character more, such as "receipt.bak"; a claim name has at least one more, such as
  // "receipt.3.x".
  std::string stem = Lower(report_name.substr(0, report_name.find('.'))) + ".ba";
  std::string claim = Lower(report_name) + ".";
  std::error_code ec;
  // With ec given, a door directory that cannot be opened yields no entries instead of throwing,
  // so the report then counts as having no copies.
  for (const auto& entry : std::filesystem::directory_iterator(door, ec)) {
    std::string name = Lower(entry.path().filename().string());
    bool backup = name.size() == stem.size() + 1 && name.compare(0, stem.size(), stem) == 0;
    bool claimed = name.size() > claim.size() && name.compare(0, claim.size(), claim) == 0;
    // The bytes must match too, so a truncated copy or another report's backup under a fitting
    // name does not count as keeping this one.
    if ((backup || claimed) && testkit::ReadHostFile(entry.path().string()) == report_bytes) {
      ++(backup ? fate.under_backup : fate.under_claim);
    }
  }
  return fate;
}

Settled SettledFate(const ReportFate& fate) {
  // Duplicates are tested first: two messages, or one message with the report still in a file,
  // since a later run could post that file again. One message and no file is the only clean
  // outcome, and neither of the two means the report is lost.
  if (fate.messages > 1 || (fate.messages == 1 && fate.files() > 0)) return Settled::kDuplicated;
  if (fate.messages == 1) return Settled::kPostedOnce;
  return fate.files() == 0 ? Settled::kLost : Settled::kKept;
}

std::string DescribeSettled(const std::map<Settled, int>& counts) {
  // A verdict that never occurred has no entry in the map and is printed as 0.
  auto at = [&](Settled s) {
    auto it = counts.find(s);
    return std::to_string(it == counts.end() ? 0 : it->second);
  };
  return at(Settled::kPostedOnce) + " posted once, " + at(Settled::kDuplicated) + " duplicated, " +
         at(Settled::kLost) + " lost, " + at(Settled::kKept) + " kept under a backup name";
}

}  // namespace reliability
