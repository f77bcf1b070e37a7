#include "app/clock_text.h"

namespace app {

namespace {

std::string TwoDigits(unsigned value) {
  // Keeps the result at two characters: the year 1996 gives "96" and 2100 gives "00".
  value %= 100;
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::string DateText(const dos::ClockReading& now) {
  return TwoDigits(now.month) + "/" + TwoDigits(now.day) + "/" + TwoDigits(now.year);
}

std::string TimeText(const dos::ClockReading& now) {
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

ClockText ReadClockText() {
  dos::ClockReading now = dos::ReadClock();
  return {DateText(now), TimeText(now)};
}

}  // namespace app
