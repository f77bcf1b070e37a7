// One posting installation on the file system under test: its program
// (a link to the one rvquil on that file system), RVQUIL.DAT, the door's
// report directory and a user and a sysop base of one format, which each
// cut's run either creates (the bases are removed before every cut) or
// appends to (they carry every earlier cut's messages). Before a cut it
// writes the node's two reports; after the run that followed the cut it
// judges what became of each.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/reliability/installation.h"
#include "tests/reliability/program_runs.h"

namespace powercut {

// Counted per site over a lane's cuts. lost, doubled and damaged are
// faults; kept and left are not.
struct SiteTally {
  int cuts = 0;
  int lost = 0;     // reports gone with no message
  int doubled = 0;  // two messages, or a message and the report under its own name
  int damaged = 0;  // cuts after which a base was not sound (then laid afresh)
  int kept = 0;     // reports still a file (own, backup or claim name), no message
  int left = 0;     // reports posted once and still under a backup or claim name
};

struct SiteTools {
  std::string program;  // rvquil on the file system under test
  std::string rvqmsg;   // the built rvqmsg, elsewhere
  std::string scratch;  // a directory for outputs, off the file system under test
};

class PostingSite {
 public:
  // dir (on the mounted file system) must exist; lays the installation out.
  PostingSite(const std::string& dir, char letter, bool creates_bases, const SiteTools& tools);

  std::string Name() const;  // "JAM create", "Squish append"
  // Before cut number `cut` (from 1): removes the bases when this site's
  // runs create them, notes what the bases hold, writes the two reports.
  void Prepare(int cut);
  reliability::Launch Run(bool after_cut) const;
  // After the run that followed the cut (its exit status): adds to tally
  // and answers a line for each fault. Clears the door; a damaged base is
  // laid afresh.
  std::vector<std::string> Judge(int status, SiteTally& tally);

 private:
  struct Base {
    std::string dir, path, label;
    std::vector<reliability::StoredMessage> before;
    std::set<std::string> texts;
  };
  void LayBases();
  std::string Output(bool after_cut) const;

  std::string dir_;
  char letter_;
  bool creates_;
  SiteTools tools_;
  reliability::Installation install_;
  Base bases_[2];  // users (receipts), sysop (charge summaries)
  int node_ = 0;
  std::string reports_[2];  // this cut's RECEIPT.<node>, LASTCHG.<node>
};

}  // namespace powercut
