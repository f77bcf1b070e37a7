// What the upkeep commands (rvqmsg purge, pack, limits) ask of a format,
// through its row of the format table: one rewrite of the base that drops
// the messages a purge selects and the space of deleted ones, and the
// base's own limits where the format keeps them (Squish). A rewrite holds
// the base lock (JAM, Squish) or works so that racing saves are kept
// (*.MSG), and leaves either the old base or the new one, whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace msgbase {

struct UpkeepRequest {
  bool purge = false;     // drop by keep and days (and the base's own limits)
  int32_t keep = 0;       // purge: the newest messages kept; 0 = no count given
  int32_t days = 0;       // purge: messages written more than this many days ago go; 0 = none
  bool renumber = false;  // *.MSG: number the messages 1..n
  bool dry_run = false;   // say what would be done; change nothing
  // Called now and then while messages are walked; may be empty.
  std::function<void(int64_t done, int64_t total)> progress;
};

struct UpkeepReport {
  // 0 done (or nothing to do); otherwise the base needed a change that
  // could not be made, with error saying why (kUpkeepLockFailed: another
  // program held the base lock through every retry; nothing changed).
  uint16_t code = 0;
  std::string error;
  bool changed = false;      // the base was rewritten (never with dry_run)
  int32_t messages = 0;      // messages before
  int32_t kept = 0;          // messages after
  int32_t purged = 0;        // messages the purge removed
  int32_t reclaimed = 0;     // deleted messages whose space was given back
  int32_t renumbered = 0;    // messages that got another number
  int64_t bytes_before = 0;  // the base's files
  int64_t bytes_after = 0;

  // A step that answered step_code: true, with code and error set, when it
  // failed (what names the step).
  bool Fail(uint16_t step_code, const std::string& what);
  // A base not sound enough to rewrite: code and error set; false, so that
  // a walk can return it.
  bool Damaged(const std::string& what);
};

constexpr uint16_t kUpkeepLockFailed = 5;
constexpr uint16_t kUpkeepDamaged = 1002;  // the base is not sound enough to rewrite

inline bool UpkeepReport::Fail(uint16_t step_code, const std::string& what) {
  if (step_code == 0) return false;
  code = step_code;
  error = what + " (code " + std::to_string(step_code) + ")";
  return true;
}

inline bool UpkeepReport::Damaged(const std::string& what) {
  code = kUpkeepDamaged;
  error = what + "; nothing was changed (see rvqmsg check)";
  return false;
}

using BaseUpkeeper = UpkeepReport (*)(const std::string& base_path, const UpkeepRequest& request);

// The limits a base keeps of its own; 0 is no limit.
struct BaseLimits {
  int32_t max_msgs = 0;   // messages kept; a save removes the oldest beyond it
  int32_t skip_msgs = 0;  // the oldest messages exempt from that
  int32_t keep_days = 0;  // messages older than this may be purged
};
// 0 with limits filled, else the file code.
using LimitsReader = uint16_t (*)(const std::string& base_path, BaseLimits& limits);
// Stores them under the base lock; 0, 5 when the lock was not had, else the code.
using LimitsWriter = uint16_t (*)(const std::string& base_path, const BaseLimits& limits);

// The seconds in a day, for the days of a purge.
constexpr int64_t kSecondsPerDay = 86400;

}  // namespace msgbase
