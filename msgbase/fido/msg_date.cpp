#include "msgbase/fido/msg_date.h"

#include <algorithm>
#include <array>

#include "support/date_time.h"
#include "support/text.h"

namespace msg {

namespace {

// Characters first..last (1-based, inclusive) of a text of at least last.
std::string Chars(const std::string& s, size_t first, size_t last) {
  return s.substr(first - 1, last - first + 1);
}

// "01".."12" for the month names, "00" for anything else.
std::string MonthNumberText(const std::string& name) {
  static constexpr std::array<const char*, 12> kNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::string upper = UpperText(name);
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (upper == kNames[i]) return PadLeft(LongToText(static_cast<int32_t>(i + 1)), '0', 2);
  }
  return "00";
}

std::string BlanksToZeros(std::string s) {
  std::replace(s.begin(), s.end(), ' ', '0');
  return s;
}

}  // namespace

std::string DateFieldHead(const std::string& date_text) {
  const std::string s = PadRight(date_text, ' ', 8);
  const int32_t month = TextToLong(Chars(s, 1, 2));
  const uint16_t m = (month >= 1 && month <= 12) ? static_cast<uint16_t>(month) : 0;
  return Chars(s, 4, 5) + " " + MonthAbbrev(m) + " " + Chars(s, 7, 8) + "  ";
}

std::string TimeFieldTail(const std::string& time_text) {
  return (time_text + ":00").substr(0, 8) + std::string(1, '\0');
}

bool ParseDateField(const std::string& field, std::string& date, std::string& time) {
  date.clear();
  time.clear();
  const std::string s = PadRight(field.substr(0, field.find('\0')), ' ', 20);
  auto at = [&s](size_t pos) { return s[pos - 1]; };
  std::string day, month, year;
  if (at(3) == ' ' && at(11) == ' ') {  // 'DD Mon YY  HH:MM:SS'
    day = Chars(s, 1, 2), month = MonthNumberText(Chars(s, 4, 6)), year = Chars(s, 8, 9);
    time = Chars(s, 12, 16);
  } else if (at(3) == ' ') {  // 'DD Mon YY HH:MM:SS'
    day = Chars(s, 1, 2), month = MonthNumberText(Chars(s, 4, 6)), year = Chars(s, 8, 9);
    time = Chars(s, 11, 15);
  } else if (at(4) == ' ') {  // 'Www DD Mon YY HH:MM'
    day = Chars(s, 5, 6), month = MonthNumberText(Chars(s, 8, 10)), year = Chars(s, 12, 13);
    time = Chars(s, 15, 19);
  } else if (at(3) == '-') {  // 'DD-MM-YYYY HH:MM'
    date = Chars(s, 4, 6) + Chars(s, 1, 3) + Chars(s, 9, 10);
    time = Chars(s, 12, 16);
  } else {
    return false;
  }
  if (date.empty()) date = month + "-" + day + "-" + year;
  date = BlanksToZeros(date);
  time = BlanksToZeros(time);
  if (date.size() == 8 && time.size() == 5) return true;
  date.clear();
  time.clear();
  return false;
}

}  // namespace msg
