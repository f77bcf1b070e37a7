// The size of the reliability tests: modest under `make test`, heavy under
// `make stress`, which sets RVQ_STRESS=1 (any value but empty and "0").
#pragma once

#include <cstdlib>
#include <string>

namespace reliability {

inline bool StressRun() {
  const char* value = std::getenv("RVQ_STRESS");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// normal under `make test`, heavy under `make stress`.
inline int Scaled(int normal, int heavy) { return StressRun() ? heavy : normal; }

}  // namespace reliability
