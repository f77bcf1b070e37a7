/*
 * Pins the claim name's layout by exact text and reads it back, then checks that message times
 * give numbers of the same form. Rejected names and dates must answer -1, not just false.
 */
#include "app/report_claim.h"

#include <gtest/gtest.h>

namespace app {

namespace {

TEST(ReportClaim, TheNameCarriesTheReportAndTheMomentAndReadsBack) {
  // The last field, 42, leaves no trace in the name, which ends at the seconds.
  const dos::ClockReading at{1996, 3, 5, 14, 7, 9, 42};
  EXPECT_EQ(ClaimName("RECEIPT.1", at), "RECEIPT.1.POSTING-19960305-140709");
  EXPECT_EQ(ClaimName("LASTCHG.-3", dos::ClockReading{2026, 12, 31, 0, 0, 0, 0}),
            "LASTCHG.-3.POSTING-20261231-000000");
  EXPECT_EQ(ClaimPattern("RECEIPT.1"), "RECEIPT.1.POSTING-*");
  // The malformed names include one with 15 characters behind the mark but the '-' one place
  // early, times one digit short and one too long, and a letter O among the digits.
  struct Case {
    const char* name;
    bool claim;
    int64_t minute;
  } cases[] = {
      {"RECEIPT.1.POSTING-19960305-140709", true, 199603051407},
      {"receipt.1.posting-19960305-140759", true, 199603051407},  // the door's letter case
      {"RECEIPT.12.POSTING-19960305-140709", false, -1},          // another node's
      {"LASTCHG.1.POSTING-19960305-140709", false, -1},           // the other report's
      {"RECEIPT.1.POSTING-1996030-1407090", false, -1},
      {"RECEIPT.1.POSTING-19960305-14070", false, -1},
      {"RECEIPT.1.POSTING-19960305-1407091", false, -1},
      {"RECEIPT.1.POSTING-1996O305-140709", false, -1},
      {"RECEIPT.1", false, -1},
      {"RECEIPT.BAK", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 0, so that an expected -1 proves the function wrote it on refusal too.
    int64_t minute = 0;
    EXPECT_EQ(ReadClaimName("RECEIPT.1", c.name, minute), c.claim);
    EXPECT_EQ(minute, c.minute);
  }
}

TEST(ReportClaim, MessageMinutesCompareWithClaimMinutes) {
  EXPECT_EQ(MessageMinute("03-05-96", "14:07"), 199603051407);
  EXPECT_EQ(MessageMinute("03-05-96", "14:07:58"), 199603051407);
  // 79 and 80 are the two sides of the century rule, hence 2079 beside 1980.
  EXPECT_EQ(MessageMinute("12-31-79", "23:59"), 207912312359);
  EXPECT_EQ(MessageMinute("01-01-80", "00:00"), 198001010000);
  EXPECT_EQ(MessageMinute("01-01-00", "00:00"), 200001010000);
  // One case each for a wrong date separator, a wrong time separator, empty texts, a letter in the
  // year and a time of four characters.
  for (auto [date, time] : {std::pair{"03/05/96", "14:07"},
                            {"03-05-96", "14.07"},
                            {"", ""},
                            {"03-05-9x", "14:07"},
                            {"03-05-96", "14:0"}}) {
    SCOPED_TRACE(std::string(date) + " " + time);
    EXPECT_EQ(MessageMinute(date, time), -1);
  }
}

}  // namespace

}  // namespace app
