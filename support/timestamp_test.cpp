/*
 * Checks day numbers, seconds since 1970 and the packed clock reading against known values and
 * against each other. The day conversions run both ways, first on chosen dates and then over a
 * long unbroken run of days. The clock tests replace the clock that CurrentPackedTime reads, and
 * their fixture takes the replacement away after each test, so it does not reach the next one.
 */
#include "support/timestamp.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace support {

namespace {

DateTimeRec Make(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0,
                 uint16_t s = 0) {
  return DateTimeRec{y, mo, d, h, mi, s};
}

// 29 February and 1 March 2000 must be neighbours. Dates in January and February are counted as
// months 13 and 14 of the year before: 29 February 2000 is worked out as month 14 of 1999.
TEST(JulianDay, KnownDaysBothWays) {
  struct Case {
    uint16_t y, m, d;
    int32_t jd;
  } cases[] = {
      {1970, 1, 1, 2440588}, {2000, 2, 29, 2451604}, {2000, 3, 1, 2451605},
      {1900, 3, 1, 2415080}, {1996, 3, 5, 2450148},  {2038, 1, 19, 2465443},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    EXPECT_EQ(DateToJulianDay(Make(c.y, c.m, c.d)), c.jd);
    uint16_t y = 0, m = 0, d = 0;
    JulianDayToDate(c.jd, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(JulianDay, InverseForEveryDayFrom1900) {
  // 73200 days from 1 March 1900 reach into July 2100, so the run crosses both 2000, a leap year,
  // and 2100, which is none.
  for (int32_t jd = 2415080; jd < 2415080 + 200 * 366; ++jd) {
    uint16_t y = 0, m = 0, d = 0;
    JulianDayToDate(jd, y, m, d);
    ASSERT_EQ(DateToJulianDay(Make(y, m, d)), jd) << y << "-" << m << "-" << d;
  }
}

TEST(UnixSeconds, KnownValues) {
  EXPECT_EQ(DateTimeToUnix(Make(1970, 1, 1)), 0);
  // Day 2450148 is 9560 days after 1 January 1970, or 825984000 seconds, and 14:07:08 adds 50828.
  EXPECT_EQ(DateTimeToUnix(Make(1996, 3, 5, 14, 7, 8)), 826034828);
  EXPECT_EQ(DateTimeToUnix(Make(2000, 1, 1)), 946684800);
  EXPECT_EQ(DateTimeToUnix(Make(2038, 1, 19, 3, 14, 7)), INT32_MAX);

  DateTimeRec rec;
  UnixToDateTime(826034828, rec);
  EXPECT_EQ(rec.year, 1996);
  EXPECT_EQ(rec.month, 3);
  EXPECT_EQ(rec.day, 5);
  EXPECT_EQ(rec.hour, 14);
  EXPECT_EQ(rec.minute, 7);
  EXPECT_EQ(rec.second, 8);

  UnixToDateTime(INT32_MAX, rec);
  EXPECT_EQ(DateTimeToUnix(rec), INT32_MAX);
}

TEST(UnixSeconds, PackedTimeUsesItsEvenSeconds) {
  // A packed time holds seconds in steps of two, so 9 becomes 8 and the result equals that of
  // 14:07:08.
  PackedDateTime p = PackDateTime(Make(1996, 3, 5, 14, 7, 9));
  EXPECT_EQ(PackedToUnix(p), 826034828);
}

class FixedClock : public ::testing::Test {
 protected:
  void TearDown() override { dos::SetClockForTests(nullptr); }
};

TEST_F(FixedClock, CurrentPackedTimeReadsTheClockOnce) {
  // A clock that passes midnight between two readings: the first reading
  // is 23:59:59 on 31 December, the next 00:00:00 on 1 January. Date and
  // time must both come from one of them.
  int readings = 0;
  // The lambda refers to the local counter, so it must not be called once this test body has
  // ended.
  dos::SetClockForTests([&readings] {
    dos::ClockReading r;
    if (readings++ == 0) {
      r.year = 1999, r.month = 12, r.day = 31, r.hour = 23, r.minute = 59, r.second = 59;
    } else {
      r.year = 2000, r.month = 1, r.day = 1, r.hour = 0, r.minute = 0, r.second = 0;
    }
    return r;
  });
  PackedDateTime p = CurrentPackedTime();
  EXPECT_EQ(readings, 1);
  EXPECT_EQ(PackedDateText(p), "12-31-99");
  // The seconds read as 59 are packed as 58.
  EXPECT_EQ(PackedTimeText(p), "23:59:58");
}

TEST_F(FixedClock, CurrentPackedTimeIsEven) {
  dos::SetClockForTests([] {
    dos::ClockReading r;
    r.year = 2024, r.month = 2, r.day = 29, r.hour = 12, r.minute = 34, r.second = 57,
    r.hundredths = 99;
    return r;
  });
  // Minutes, hours and days all add even numbers of seconds, so an odd result could only come from
  // the 57 being kept.
  EXPECT_EQ(PackedToUnix(CurrentPackedTime()) % 2, 0);
  dos::SetClockForTests(nullptr);
  EXPECT_EQ(PackedToUnix(CurrentPackedTime()) % 2, 0);  // the real clock too
}

}  // namespace

}  // namespace support
