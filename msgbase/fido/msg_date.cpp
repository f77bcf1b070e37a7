#include "msgbase/fido/msg_date.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/dos_text.h"
#include "support/date_time.h"
#include "support/text.h"

namespace msgbase {

namespace msg {

namespace {

// Characters first..last (1-based, inclusive) of a text of at least last.
std::string Chars(const std::string& s, size_t first, size_t last) {
  return s.substr(first - 1, last - first + 1);
}

// "01".."12" for the month names, in any letter case; "00" for anything
// else.
const char* MonthNumberText(std::string_view name) {
  static constexpr std::array<const char*, 12> kNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  static constexpr std::array<const char*, 12> kNumbers = {"01", "02", "03", "04", "05", "06",
                                                           "07", "08", "09", "10", "11", "12"};
  auto same = [](char a, char b) { return dos::UpperAsciiChar(a) == b; };
  for (size_t i = 0; i < kNames.size(); ++i) {
    const std::string_view month = kNames[i];
    if (name.size() == month.size() && std::equal(name.begin(), name.end(), month.begin(), same)) {
      return kNumbers[i];
    }
  }
  return "00";
}

}  // namespace

std::string DateFieldHead(const std::string& date_text) {
  const std::string s = support::PadRight(date_text, ' ', 8);
  const int32_t month = support::TextToLong(Chars(s, 1, 2));
  const uint16_t m = (month >= 1 && month <= 12) ? static_cast<uint16_t>(month) : 0;
  return Chars(s, 4, 5) + " " + support::MonthAbbrev(m) + " " + Chars(s, 7, 8) + "  ";
}

std::string TimeFieldTail(const std::string& time_text) {
  return (time_text + ":00").substr(0, 8) + std::string(1, '\0');
}

bool ParseDateField(const std::string& field, std::string& date, std::string& time) {
  date.clear();
  time.clear();
  // The text up to the first NUL, filled up with blanks to 20 characters
  // (no layout looks further).
  std::array<char, 20> s;
  s.fill(' ');
  const std::string_view text = std::string_view(field).substr(0, field.find('\0'));
  std::copy_n(text.begin(), std::min(text.size(), s.size()), s.begin());
  auto at = [&s](size_t pos) { return s[pos - 1]; };
  // Characters first..last, 1-based and inclusive.
  auto chars = [&s](size_t first, size_t last) {
    return std::string_view(s.data() + first - 1, last - first + 1);
  };
  std::string_view day, month, year;
  if (at(3) == ' ' && at(11) == ' ') {  // 'DD Mon YY  HH:MM:SS'
    day = chars(1, 2), month = MonthNumberText(chars(4, 6)), year = chars(8, 9);
    time = chars(12, 16);
  } else if (at(3) == ' ') {  // 'DD Mon YY HH:MM:SS'
    day = chars(1, 2), month = MonthNumberText(chars(4, 6)), year = chars(8, 9);
    time = chars(11, 15);
  } else if (at(4) == ' ') {  // 'Www DD Mon YY HH:MM'
    day = chars(5, 6), month = MonthNumberText(chars(8, 10)), year = chars(12, 13);
    time = chars(15, 19);
  } else if (at(3) == '-') {  // 'DD-MM-YYYY HH:MM'
    date.append(chars(4, 6)).append(chars(1, 3)).append(chars(9, 10));
    time = chars(12, 16);
  } else {
    return false;
  }
  if (date.empty()) date.append(month).append("-").append(day).append("-").append(year);
  std::replace(date.begin(), date.end(), ' ', '0');
  std::replace(time.begin(), time.end(), ' ', '0');
  if (date.size() == 8 && time.size() == 5) return true;
  date.clear();
  time.clear();
  return false;
}

}  // namespace msg

}  // namespace msgbase
