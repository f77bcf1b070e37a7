// The date and time texts of status lines, the log header and subjects:
// DateText "MM/DD/YY" and TimeText "HH:MM:SS" (24-hour), two digits each.
#pragma once

#include <string>

#include "platform/clock.h"

namespace app {

std::string DateText(const dos::ClockReading& now);
std::string TimeText(const dos::ClockReading& now);

// Both texts from one reading of the clock, so they always belong together.
struct ClockText {
  std::string date;
  std::string time;
};
ClockText ReadClockText();

}  // namespace app
