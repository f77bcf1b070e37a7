#include "app/clock_text.h"

#include <gtest/gtest.h>

namespace app {

namespace {

TEST(ClockTextTest, TwoDigitFieldsWithLeadingZeros) {
  struct Case {
    dos::ClockReading now;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {{1996, 3, 5, 14, 7, 9, 0}, "03/05/96", "14:07:09"},
      {{2000, 1, 1, 9, 5, 3, 0}, "01/01/00", "09:05:03"},
      {{2026, 12, 31, 23, 59, 59, 99}, "12/31/26", "23:59:59"},
      {{2100, 10, 10, 0, 0, 0, 0}, "10/10/00", "00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(DateText(c.now), c.date);
    EXPECT_EQ(TimeText(c.now), c.time);
  }
}

TEST(ClockTextTest, DateAndTimeComeFromOneReading) {
  // A clock that moves past midnight between two readings.
  int reads = 0;
  // The lambda holds a reference to the local counter, so it must be taken out again before this
  // test returns.
  dos::SetClockForTests([&reads] {
    return reads++ == 0 ? dos::ClockReading{2026, 12, 31, 23, 59, 59, 99}
                        : dos::ClockReading{2027, 1, 1, 0, 0, 0, 0};
  });
  ClockText text = ReadClockText();
  dos::SetClockForTests({});
  // A second reading would give 2 here and could pair 12/31/26 with 00:00:00.
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(text.date, "12/31/26");
  EXPECT_EQ(text.time, "23:59:59");
}

}  // namespace

}  // namespace app
