#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>

namespace dos {

namespace {

// As the clock reads it (time() may lag behind it by a tick).
time_t Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

bool SameAs(const dos::ClockReading& r, time_t second) {
  tm local{};
  localtime_r(&second, &local);
  return r.year == local.tm_year + 1900 && r.month == local.tm_mon + 1 && r.day == local.tm_mday &&
         r.hour == local.tm_hour && r.minute == local.tm_min &&
         r.second == (local.tm_sec > 59 ? 59 : local.tm_sec);
}

// Every reading is the local time of the moment it was taken, also when
// readings follow each other within a second and when the second turns.
TEST(Clock, ReadingsFollowTheLocalTimeAcrossSeconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  int seconds_seen = 0;
  time_t last = 0;
  while (seconds_seen < 3 && std::chrono::steady_clock::now() < give_up) {
    const time_t before = Now();
    const dos::ClockReading r = dos::ReadClock();
    const time_t after = Now();
    ASSERT_TRUE(SameAs(r, before) || SameAs(r, after))
        << r.year << "-" << r.month << "-" << r.day << " " << r.hour << ":" << r.minute << ":"
        << r.second;
    EXPECT_LT(r.hundredths, 100);
    if (after != last) {
      ++seconds_seen;
      last = after;
    }
  }
  EXPECT_GE(seconds_seen, 2);
}

}  // namespace

}  // namespace dos
