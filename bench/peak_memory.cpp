/*
 * Scans the kernel's status text for one labelled line and reads the number after its label.
 */
#include "bench/peak_memory.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

namespace {

int64_t StatusFieldKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon belongs to the match, so a longer field name that merely begins with the one asked
    // for is passed over.
    if (line.rfind(field + ":", 0) == 0) {
      const char* start = line.c_str() + field.size() + 1;
      char* end = nullptr;
      long long kb = std::strtoll(start, &end, 10);
      return end == start ? -1 : kb;
    }
  }
  return -1;
}

}  // namespace

int64_t PeakResidentKb() { return StatusFieldKb("VmHWM"); }
int64_t ResidentKb() { return StatusFieldKb("VmRSS"); }

bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace bench
