/*
 * Builds the names under which claimed reports lie, reads them back, and turns message dates into
 * the same kind of number. ClaimName and ReadClaimName must agree on the layout behind kClaimMark,
 * and ReadClaimName and MessageMinute on YYYYMMDDHHMM, so that a claim's time and a message's time
 * compare as plain integers.
 */
#include "app/report_claim.h"

#include "support/text.h"

namespace app {

namespace {

constexpr char kClaimMark[] = ".POSTING-";

// The number the digits at text[at..at+count) spell; -1 unless all are digits.
int64_t Digits(const std::string& text, size_t at, size_t count) {
  // Checked before the loop, so that no character past the end of text is read.
  if (at + count > text.size()) return -1;
  int64_t value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Keeps the last two decimal digits, with a leading zero: 7 gives "07".
std::string TwoDigits(uint16_t value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

}  // namespace

std::string ClaimName(const std::string& report, const dos::ClockReading& at) {
  return report + kClaimMark + std::to_string(at.year) + TwoDigits(at.month) + TwoDigits(at.day) +
         "-" + TwoDigits(at.hour) + TwoDigits(at.minute) + TwoDigits(at.second);
}

bool ReadClaimName(const std::string& report, const std::string& name, int64_t& minute) {
  // Set before the checks, so that every false answer leaves -1 behind.
  minute = -1;
  const std::string lead = support::UpperText(report) + kClaimMark;
  // The lead, 8 digits of date, '-', 6 digits of time.
  if (name.size() != lead.size() + 15 || support::UpperText(name.substr(0, lead.size())) != lead) {
    return false;
  }
  const int64_t date = Digits(name, lead.size(), 8);
  const int64_t time = Digits(name, lead.size() + 9, 6);
  if (date < 0 || time < 0 || name[lead.size() + 8] != '-') return false;
  // Dividing by 100 drops the seconds: 19960305 and 140709 give 199603050000 + 1407 =
  // 199603051407.
  minute = date * 10000 + time / 100;
  return true;
}

std::string ClaimPattern(const std::string& report) { return report + kClaimMark + "*"; }

int64_t MessageMinute(const std::string& date, const std::string& time) {
  // Some formats give the seconds too ("HH:MM:SS").
  if (date.size() != 8 || date[2] != '-' || date[5] != '-' || time.size() < 5 || time[2] != ':') {
    return -1;
  }
  const int64_t month = Digits(date, 0, 2), day = Digits(date, 3, 2), year = Digits(date, 6, 2);
  const int64_t hour = Digits(time, 0, 2), min = Digits(time, 3, 2);
  if (month < 0 || day < 0 || year < 0 || hour < 0 || min < 0) return -1;
  // The century turns between 79 and 80: "79" is 2079, "80" is 1980.
  const int64_t full_year = year >= 80 ? 1900 + year : 2000 + year;
  return (((full_year * 100 + month) * 100 + day) * 100 + hour) * 100 + min;
}

}  // namespace app
