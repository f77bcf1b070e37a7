// Setup's save under a cut: an installation on the file system under test
// whose `rvquil -S` runs on a pseudo-terminal of a private tmux server (its
// socket off that file system), with the sysop's name edited and the form
// left up to "Save Changes?". The cut's moment starts with the answer Yes;
// after the cut RVQUIL.DAT must be whole, 301 bytes, the old record or the
// new one.
#pragma once

#include <string>

#include "app/post_config.h"

namespace powercut {

struct SetupTally {
  int cuts = 0;
  int damaged = 0;  // RVQUIL.DAT neither the old record nor the new one
  int old_kept = 0, new_saved = 0;
};

class SetupSite {
 public:
  // dir (on the mounted file system) must exist; program is rvquil there.
  SetupSite(const std::string& dir, const std::string& program, const std::string& scratch);
  ~SetupSite();
  SetupSite(const SetupSite&) = delete;
  SetupSite& operator=(const SetupSite&) = delete;

  // Before cut number `cut`: setup up to "Save Changes?" with a new name
  // typed. Empty when there, else what went wrong.
  std::string Prepare(int cut);
  void AnswerYes() const;
  // After the cut: ends the terminal's server, so the file system can go.
  void Stop() const;
  // Once mounted again: the verdict, a fault line or empty; RVQUIL.DAT is
  // laid afresh when it was damaged.
  std::string Judge(SetupTally& tally);

 private:
  std::string Tmux(const std::string& args) const;
  std::string Pane() const;
  bool WaitFor(const std::string& text) const;

  std::string dir_, scratch_, socket_;
  app::PostConfigBytes current_{};  // the record on the disk before the cut
  app::PostConfigBytes wanted_{};   // the record the save writes
};

}  // namespace powercut
