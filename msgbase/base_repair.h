// What an upkeep command (rvqmsg fix, rvqmsg link) did to a base, or with
// dry_run would do: each change in a line of its own, ready to print, or
// the reasons it could not make the base sound, in which case it changed
// nothing. The repairs and the link of each format sit beside it
// (FixJamBase, LinkJamBase ...) and are reached through the format table.
//
// They write in place, under the base lock where the format has one: what
// they change is derived, and small beside a pack's rewrite, which swaps
// files in (support/base_swap.h) and makes every writer open the base again
// once it has the lock. Every write
// is one of a derived field (a counter, an index entry, a chain or reply
// link) and comes in an order in which a stop at any moment leaves every
// message whole and readable, and a base that the same command, run again,
// finishes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace msgbase {

struct RepairReport {
  bool dry_run = false;
  std::vector<std::string> changes;   // made, or to be made with dry_run
  std::vector<std::string> refusals;  // why the base cannot be made sound
  std::vector<std::string> notes;     // what was left as it is, and why
  // Set when the base lock could not be had: nothing was written.
  bool lock_failed = false;
  // The file code of a write that failed; the changes before it were made.
  uint16_t code = 0;
  int32_t messages = 0;  // the messages the command looked at

  void Change(const std::string& text) { changes.push_back(text); }
  void Refuse(const std::string& text) { refusals.push_back(text); }
  void Note(const std::string& text) { notes.push_back(text); }
  bool sound() const { return refusals.empty() && !lock_failed && code == 0; }
};

// How far a command has come, for a progress bar: done of total messages.
using RepairProgress = std::function<void(uint32_t done, uint32_t total)>;

struct RepairOptions {
  bool dry_run = false;
  RepairProgress progress;  // may be empty
  // *.MSG: a compose file unchanged for this long belongs to a writer that
  // is gone (see FixFidoBase).
  int64_t orphan_age_seconds = 3600;
};

// A repair (fix) or link of the base its path names, as SetBasePath takes it.
using BaseRepairer = RepairReport (*)(const std::string& base_path, const RepairOptions& options);

}  // namespace msgbase
