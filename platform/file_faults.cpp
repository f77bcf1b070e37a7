#include "platform/file_faults.h"

#include <string_view>
#include <vector>

#include "platform/dos_hooks.h"
#include "platform/dos_text.h"
#include "platform/dos_wildcard.h"

namespace dos {

namespace {

struct ArmedRule {
  FaultRule rule;
  int matched = 0;  // matching calls seen so far
};

// The program is single-threaded: plain process-wide state.
struct HookState {
  std::vector<ArmedRule> rules;
  int fired = 0;
  bool in_callback = false;  // a rule's run_before is running
};

HookState& State() {
  static HookState state;
  return state;
}

std::string_view LastComponent(std::string_view name) {
  size_t cut = name.find_last_of(kSeparators);
  if (cut != std::string_view::npos) {
    name.remove_prefix(cut + 1);
  } else if (name.size() >= 2 && name[1] == ':') {
    name.remove_prefix(2);  // "C:NAME"
  }
  return name;
}

}  // namespace

void ArmFault(const FaultRule& rule) {
  State().rules.push_back(ArmedRule{rule, 0});
  hooks_state::faults_armed = true;
}

void ClearFaults() {
  State().rules.clear();
  State().fired = 0;
  hooks_state::faults_armed = false;
}

int FaultsFired() { return State().fired; }

FileCallStats CurrentFileCallStats() { return hooks_state::stats; }
void ResetFileCallStats() { hooks_state::stats = FileCallStats{}; }

bool ArmedFaultFires(FileCall call, std::string_view name, std::string_view other, uint16_t& code,
                     bool& made_anyway) {
  HookState& state = State();
  if (state.in_callback) return false;
  std::string_view last = LastComponent(name);
  std::string_view other_last = LastComponent(other);
  bool fires = false;
  std::function<void()> run_before;
  // Every rule counts the calls it matches, whether or not an earlier rule
  // fails the call, so that "the Nth matching call" means the same thing
  // however many rules are armed.
  for (ArmedRule& armed : state.rules) {
    if (armed.rule.call != call) continue;
    if (!MatchesWildcard(armed.rule.pattern, last) &&
        !MatchesWildcard(armed.rule.pattern, other_last)) {
      continue;
    }
    ++armed.matched;
    bool due =
        armed.rule.persistent ? armed.matched >= armed.rule.nth : armed.matched == armed.rule.nth;
    if (due && armed.rule.run_before) {
      if (!run_before) run_before = armed.rule.run_before;
    } else if (due && !fires) {
      fires = true;
      code = armed.rule.code;
      made_anyway = armed.rule.made_anyway;
    }
  }
  if (fires) ++state.fired;
  if (run_before) {
    // Copied out of the rule: the callback may clear or arm rules.
    state.in_callback = true;
    run_before();
    state.in_callback = false;
  }
  return fires;
}

}  // namespace dos
