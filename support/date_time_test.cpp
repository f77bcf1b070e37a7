/*
 * Checks the packing of calendar fields into a DOS date and time, and the texts made from them.
 * Most cases share one moment, 5 March 1996 at 14:07:09, whose odd second shows where the
 * two-second steps of the packed form lose precision. Templates work on the unpacked record and so
 * still show 09.
 */
#include "support/date_time.h"

#include <gtest/gtest.h>

namespace support {

namespace {

DateTimeRec Make(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0,
                 uint16_t s = 0) {
  return DateTimeRec{y, mo, d, h, mi, s};
}

TEST(MonthAbbrev, NamesAndUnknown) {
  EXPECT_EQ(MonthAbbrev(1), "Jan");
  EXPECT_EQ(MonthAbbrev(12), "Dec");
  EXPECT_EQ(MonthAbbrev(0), "???");
  EXPECT_EQ(MonthAbbrev(13), "???");
}

// Besides plain templates, the cases pin that only the first YY is replaced, that letter case is
// ignored, and that the length stays: of day 123 only 12 fits over DD.
TEST(FormatDateTime, Templates) {
  const DateTimeRec march5 = Make(1996, 3, 5, 14, 7, 9);
  struct Case {
    DateTimeRec dt;
    std::string tmpl, out;
  } cases[] = {
      {march5, "MM-DD-YY", "03-05-96"},
      {march5, "HH:II", "14:07"},
      {march5, "DD NNN YY  ", "05 Mar 96  "},
      {march5, "dd.mm.yyyy", "05.03.1996"},
      {march5, "YY-YY", "96-YY"},
      {march5, "", ""},
      {march5, "no tokens here", "no tokens here"},
      {march5, "HH:II:SS", "14:07:09"},
      {march5, "Yyyy", "1996"},
      {Make(2000, 13, 1), "NNN", "???"},
      {Make(2000, 0, 1), "NNN DD", "??? 01"},
      {Make(2000, 1, 123), "DD", "12"},
      // A value written never counts as a token: the month name "Dec" must
      // not be read as the "DD" of a later step, and each first one only.
      {Make(2001, 12, 24), "NNN DD DD", "Dec 24 DD"},
      // A token at the very end is written in full, nothing is appended.
      {march5, "at YY", "at 96"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.tmpl + "'");
    EXPECT_EQ(FormatDateTime(c.dt, c.tmpl), c.out);
  }
}

TEST(PackedDateTime, PacksAndUnpacksDosFields) {
  DateTimeRec dt = Make(1996, 3, 5, 14, 7, 9);
  PackedDateTime p = PackDateTime(dt);
  // The year is stored as its distance from 1980, here 16.
  EXPECT_EQ(p >> 16, (16u << 9) | (3u << 5) | 5u);
  // Second 9 is halved to 4, which unpacks as 8.
  EXPECT_EQ(p & 0xFFFF, (14u << 11) | (7u << 5) | 4u);
  DateTimeRec back = UnpackDateTime(p);
  EXPECT_EQ(back.year, 1996);
  EXPECT_EQ(back.month, 3);
  EXPECT_EQ(back.day, 5);
  EXPECT_EQ(back.hour, 14);
  EXPECT_EQ(back.minute, 7);
  EXPECT_EQ(back.second, 8);  // two-second resolution
}

TEST(PackedDateTime, Texts) {
  PackedDateTime p = PackDateTime(Make(1996, 3, 5, 14, 7, 9));
  EXPECT_EQ(PackedDateText(p), "03-05-96");
  EXPECT_EQ(PackedTimeText(p), "14:07:08");
  EXPECT_EQ(PackedDateText(PackDateTime(Make(2000, 12, 31, 0, 0, 0))), "12-31-00");
  EXPECT_EQ(PackedTimeText(PackDateTime(Make(2000, 12, 31, 23, 59, 59))), "23:59:58");
}

// Runs through all 65536 time values, also those no clock shows: the bit fields reach hour 31,
// minute 63 and second 62, which still take two digits each, so the text keeps its 8 characters.
TEST(PackedDateTime, TimeTextNeverShowsOddSeconds) {
  for (uint32_t time = 0; time < 0x10000; time += 1) {
    // 0x2065 is the date 5 March 1996: 16 << 9, 3 << 5 and 5.
    std::string text = PackedTimeText((0x2065u << 16) | time);
    ASSERT_EQ(text.size(), 8u);
    ASSERT_EQ((text[7] - '0') % 2, 0) << text;
  }
}

}  // namespace

}  // namespace support
