// The wall clock and delays, both replaceable by tests.
#pragma once

#include <cstdint>
#include <functional>

namespace dos {

// One reading of the local wall clock; date and time belong together.
struct ClockReading {
  uint16_t year = 1980;
  uint16_t month = 1;
  uint16_t day = 1;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t hundredths = 0;
};

ClockReading ReadClock();
void DelayMs(uint32_t milliseconds);

// Tests: a fixed or scripted clock, and delays that return at once (the
// replacement sees the milliseconds asked). An empty function restores the
// real one.
void SetClockForTests(std::function<ClockReading()> clock);
void SetDelayForTests(std::function<void(uint32_t)> delay);

}  // namespace dos
