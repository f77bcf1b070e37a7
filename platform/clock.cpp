#include "platform/clock.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace dos {

namespace {

std::function<ClockReading()>& ClockOverride() {
  static std::function<ClockReading()> clock;
  return clock;
}

std::function<void(uint32_t)>& DelayOverride() {
  static std::function<void(uint32_t)> delay;
  return delay;
}

// The local time of a second. localtime_r reads the time zone once per
// process, so the same second always turns into the same fields: one
// conversion serves every reading within it (a save reads the clock twice).
tm LocalTime(time_t second) {
  static time_t converted = 0;
  static tm local{};
  static bool have = false;
  if (!have || second != converted) {
    tm fresh{};
    have = localtime_r(&second, &fresh) != nullptr;
    converted = second;
    local = fresh;  // all zero when it failed, as before
  }
  return local;
}

}  // namespace

ClockReading ReadClock() {
  if (ClockOverride()) return ClockOverride()();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const tm local = LocalTime(now.tv_sec);
  ClockReading r;
  r.year = static_cast<uint16_t>(local.tm_year + 1900);
  r.month = static_cast<uint16_t>(local.tm_mon + 1);
  r.day = static_cast<uint16_t>(local.tm_mday);
  r.hour = static_cast<uint16_t>(local.tm_hour);
  r.minute = static_cast<uint16_t>(local.tm_min);
  r.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  r.hundredths = static_cast<uint16_t>(now.tv_nsec / 10000000);
  return r;
}

void DelayMs(uint32_t milliseconds) {
  if (DelayOverride()) {
    DelayOverride()(milliseconds);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetClockForTests(std::function<ClockReading()> clock) { ClockOverride() = std::move(clock); }
void SetDelayForTests(std::function<void(uint32_t)> delay) { DelayOverride() = std::move(delay); }

}  // namespace dos
