#include "support/timestamp.h"

#include "platform/clock.h"

namespace support {

namespace {

constexpr int64_t kJulianDay1970 = 2440588;
constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

PackedDateTime CurrentPackedTime() {
  // One reading: a date and a time asked for separately could straddle
  // midnight and pair one day's date with the next day's time.
  const dos::ClockReading now = dos::ReadClock();
  DateTimeRec dt;
  dt.year = now.year;
  dt.month = now.month;
  dt.day = now.day;
  dt.hour = now.hour;
  dt.minute = now.minute;
  dt.second = now.second;
  return PackDateTime(dt);
}

// The arithmetic runs in 64 bits and the results are cut to 32, which gives
// the 32-bit answers the stored values were made with, without overflow.
int32_t DateToJulianDay(const DateTimeRec& dt) {
  int64_t y = dt.year;
  int64_t m = dt.month;
  int64_t d = dt.day;
  if (m == 1 || m == 2) {
    y -= 1;
    m += 12;
  }
  m -= 3;
  int64_t c = y / 100;
  int64_t r = y % 100;
  return static_cast<int32_t>(d + (153 * m + 2) / 5 + 1721119 + (1461 * r) / 4 + (146097 * c) / 4);
}

void JulianDayToDate(int32_t jd, uint16_t& year, uint16_t& month, uint16_t& day) {
  int64_t j = 4 * (static_cast<int64_t>(jd) - 1721119) - 1;
  int64_t century = j / 146097;
  int64_t x = (j % 146097) | 3;
  int64_t y = x / 1461;
  x = ((x % 1461) + 4) / 4;
  int64_t t = 5 * x - 3;
  int64_t m = t / 153;
  int64_t d = ((t % 153) + 5) / 5;
  if (m >= 10) {
    y += 1;
    m -= 12;
  }
  m += 3;
  year = static_cast<uint16_t>(y + 100 * century);
  month = static_cast<uint16_t>(m);
  day = static_cast<uint16_t>(d);
}

void UnixToDateTime(int32_t t, DateTimeRec& rec) {
  // Truncating division, as the stored values were read: times before 1970
  // give nonsense fields, never a crash.
  JulianDayToDate(static_cast<int32_t>(t / kSecondsPerDay + kJulianDay1970), rec.year, rec.month,
                  rec.day);
  int32_t s = static_cast<int32_t>(t % kSecondsPerDay);
  rec.hour = static_cast<uint16_t>(s / 3600);
  rec.minute = static_cast<uint16_t>((s % 3600) / 60);
  rec.second = static_cast<uint16_t>(s % 60);
}

int32_t DateTimeToUnix(const DateTimeRec& rec) {
  int64_t seconds = (DateToJulianDay(rec) - kJulianDay1970) * kSecondsPerDay +
                    int64_t{rec.hour} * 3600 + int64_t{rec.minute} * 60 + rec.second;
  return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

int32_t PackedToUnix(PackedDateTime packed) { return DateTimeToUnix(UnpackDateTime(packed)); }

}  // namespace support
