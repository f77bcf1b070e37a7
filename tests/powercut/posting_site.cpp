/*
 * Takes one installation through repeated cuts: Prepare writes the two reports and records what
 * each base holds, Run describes the posting run, and Judge sets the bases and the door against
 * that record. Prepare comes first in each round, because it sets the node, the reports and the
 * earlier messages that the other two read. In the two-element arrays index 0 is the user base
 * with its receipt and index 1 the sysop base with its charge summary.
 */
#include "tests/powercut/posting_site.h"

#include <filesystem>

#include "tests/powercut/base_verdict.h"
#include "tests/reliability/base_judge.h"
#include "tests/testkit/temp_dir.h"

namespace powercut {

namespace fs = std::filesystem;

namespace {

// The messages an appending site's bases start with.
constexpr int kSeedMessages = 2;

// A base that does not read ok gives an empty list, so the later verdict then has no earlier
// messages to look for.
std::vector<reliability::StoredMessage> Held(char letter, const std::string& path) {
  reliability::BaseReading r = reliability::ReadWholeBase(letter, path);
  return r.ok() ? r.messages : std::vector<reliability::StoredMessage>{};
}

void EmptyDir(const std::string& dir) {
  std::error_code ec;
  // With the error code a missing directory gives an empty loop, not an exception. The directory
  // itself stays.
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace

PostingSite::PostingSite(const std::string& dir, char letter, bool creates_bases,
                         const SiteTools& tools)
    : dir_(dir),
      letter_(letter),
      creates_(creates_bases),
      tools_(tools),
      install_(dir, letter, letter, false, false) {
  std::error_code ec;
  fs::create_symlink(tools_.program, dir_ + "/rvquil", ec);
  bases_[0] = {dir_ + "/mail/users", install_.UserBasePath(), "user base", {}, {}};
  bases_[1] = {dir_ + "/mail/sysop", install_.SysopBasePath(), "sysop base", {}, {}};
  fs::create_directories(tools_.scratch, ec);
  // An appending site gets its seeded bases once, here; a creating site has them cleared in each
  // Prepare.
  if (!creates_) LayBases();
}

std::string PostingSite::Name() const {
  return reliability::FormatName(letter_) + (creates_ ? " create" : " append");
}

void PostingSite::LayBases() {
  for (Base& b : bases_) {
    EmptyDir(b.dir);
    b.before.clear();
  }
  // A creating site stops at empty directories, so the posting run itself has to make the bases.
  if (creates_) return;
  install_.CreateBases();
  for (int i = 1; i <= kSeedMessages; ++i) {
    const std::string tag = Name() + " seed " + std::to_string(i);
    const std::string reports[2] = {reliability::ReceiptReport("Caller Seed", tag),
                                    reliability::LastChargeReport(tag)};
    for (int b = 0; b < 2; ++b) {
      const std::vector<std::string> lines = reliability::ReportLines(reports[b]);
      reliability::SavePostedMessage(letter_, bases_[b].path, reliability::Installation::kSysopName,
                                     b == 0 ? "Caller Seed" : reliability::Installation::kSysopName,
                                     lines);
      // The seeds are legitimate messages too, so their texts join the set of those the verdict
      // accepts. The set is not cleared when bases are laid afresh.
      bases_[b].texts.insert(reliability::PostedText(lines));
    }
  }
}

void PostingSite::Prepare(int cut) {
  // Clearing has to come before the bases are read below, or messages removed here would be
  // expected after the cut.
  if (creates_) LayBases();
  // The cut number doubles as the node number: cut 3 writes RECEIPT.3 and LASTCHG.3.
  node_ = cut;
  const std::string tag = Name() + " cut " + std::to_string(cut);
  reports_[0] = reliability::ReceiptReport("Caller " + std::to_string(cut), tag);
  reports_[1] = reliability::LastChargeReport(tag);
  for (int b = 0; b < 2; ++b) {
    // This cut's text goes into the allowed texts but not into the earlier messages, since the run
    // may be cut before it posts.
    bases_[b].before = Held(letter_, bases_[b].path);
    bases_[b].texts.insert(reliability::PostedText(reliability::ReportLines(reports_[b])));
  }
  install_.WriteReport("RECEIPT." + std::to_string(node_), reports_[0]);
  install_.WriteReport("LASTCHG." + std::to_string(node_), reports_[1]);
}

std::string PostingSite::Output(bool after_cut) const {
  return tools_.scratch + (after_cut ? "/next.out" : "/cut.out");
}

// Both runs of a round use the same node, so the second one deals with the reports the first was
// given. Only the output file differs.
reliability::Launch PostingSite::Run(bool after_cut) const {
  reliability::Launch l;
  l.program = dir_ + "/rvquil";
  l.args = reliability::Installation::PostArgs(node_);
  l.cwd = dir_;
  l.output_file = Output(after_cut);
  return l;
}

std::vector<std::string> PostingSite::Judge(int status, SiteTally& tally) {
  std::vector<std::string> faults;
  const std::string out = testkit::ReadHostFile(Output(true));
  bool damaged = false;
  auto fault = [&](const std::string& text) { faults.push_back(Name() + ": " + text); };
  if (status != 0) {
    fault("the run after the cut ended with status " + std::to_string(status) + ": " + out);
    damaged = true;
  }
  if (const std::string report = reliability::SanitizerReport(out); !report.empty()) {
    fault("the run after the cut: " + report);
    damaged = true;
  }
  const std::string names[2] = {"RECEIPT." + std::to_string(node_),
                                "LASTCHG." + std::to_string(node_)};
  for (int b = 0; b < 2; ++b) {
    Base& base = bases_[b];
    BaseVerdict v = JudgeBase({letter_, base.path, tools_.rvqmsg, tools_.scratch + "/rvqmsg.out"},
                              base.before, base.texts, true);
    for (const std::string& d : v.damage) fault(base.label + ": " + d);
    damaged = damaged || !v.damage.empty();
    // The fate is worked out from the reading JudgeBase has just made, together with the files in
    // the door.
    const reliability::ReportFate fate =
        reliability::FateOf(install_.door(), names[b], reports_[b], v.reading);
    // Two messages, or one message with the report under its own name, is doubled. One message
    // with a file under another name is left, no message but a file is kept, and neither is lost.
    if (fate.messages > 1 || (fate.messages == 1 && fate.under_own_name)) {
      ++tally.doubled;
      fault(names[b] + " doubled: " + std::to_string(fate.messages) + " messages, " +
            (fate.under_own_name ? "the report still there" : "no report left"));
    } else if (fate.messages == 1) {
      tally.left += fate.files() > 0;
    } else if (fate.files() > 0) {
      ++tally.kept;
    } else {
      ++tally.lost;
      fault(names[b] + " lost: no message, no report");
    }
  }
  ++tally.cuts;
  // Counts once per cut, even when both bases and the run failed. Fresh bases keep the same damage
  // from being reported again at the next cut.
  if (damaged) {
    ++tally.damaged;
    LayBases();
  }
  // Has to follow the fate checks, which look at these files.
  EmptyDir(install_.door());
  return faults;
}

}  // namespace powercut
