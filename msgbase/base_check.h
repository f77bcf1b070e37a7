// What a structure check of a base found (CheckFidoBase, CheckJamBase,
// CheckSquishBase, each beside its format): problems (the base is not as its
// format requires; rvqmsg check exits 1), warnings (worth a look, harmless
// to the base, such as a compose file left by a program stopped while
// composing) and notes (harmless facts, such as space that no chain uses).
// Texts are ready to print: names quoted from inside the base are decoded
// from CP437, file names and paths are the host's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace msgbase {

struct BaseCheckReport {
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
  int32_t messages = 0;     // messages the check looked at
  int32_t free_frames = 0;  // Squish: frames on the free chain
  bool sound() const { return problems.empty(); }
};

// The warning for a base found under two spellings (host paths): the first
// is the one checked, and the one every program of this system uses.
inline std::string TwinSpellingWarning(const std::string& used, const std::string& other) {
  return "the base exists under two spellings: " + used + " (checked, and used) and " + other;
}

}  // namespace msgbase
