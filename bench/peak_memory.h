// Peak resident memory of this process, from /proc/self/status (VmHWM), and
// resetting it (writing 5 to /proc/self/clear_refs), so that one step's peak
// can be read on its own.
#pragma once

#include <cstdint>

namespace bench {

// Kilobytes; -1 when the kernel does not say.
int64_t PeakResidentKb();
// Kilobytes now (VmRSS); -1 when the kernel does not say.
int64_t ResidentKb();
// False when the kernel refuses (the peak then stays the process's own).
bool ResetPeakResident();

}  // namespace bench
