#include "support/date_time.h"

#include "support/text.h"

namespace support {

namespace {

// Writes value over result from position pos (0-based), never past its end,
// so the result keeps the template's length.
void Overwrite(std::string& result, size_t pos, const std::string& value) {
  for (size_t i = 0; i < value.size() && pos + i < result.size(); ++i) result[pos + i] = value[i];
}

std::string TwoDigits(uint32_t value) {
  // The common case without the text steps; the same two characters.
  if (value < 100) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  }
  return PadLeft(LongToText(static_cast<int32_t>(value)), '0', 2);
}

}  // namespace

PackedDateTime PackDateTime(const DateTimeRec& dt) {
  // Each field is kept to its bits, so a value out of range cannot spill
  // into its neighbour.
  uint32_t date = ((static_cast<uint32_t>(dt.year - 1980) & 0x7F) << 9) |
                  ((dt.month & 0x0Fu) << 5) | (dt.day & 0x1Fu);
  uint32_t time =
      ((dt.hour & 0x1Fu) << 11) | ((dt.minute & 0x3Fu) << 5) | ((dt.second / 2u) & 0x1Fu);
  return (date << 16) | time;
}

DateTimeRec UnpackDateTime(PackedDateTime packed) {
  uint16_t date = static_cast<uint16_t>(packed >> 16);
  uint16_t time = static_cast<uint16_t>(packed & 0xFFFF);
  DateTimeRec dt;
  dt.year = static_cast<uint16_t>(1980 + (date >> 9));
  dt.month = static_cast<uint16_t>((date >> 5) & 15);
  dt.day = static_cast<uint16_t>(date & 31);
  dt.hour = static_cast<uint16_t>(time >> 11);
  dt.minute = static_cast<uint16_t>((time >> 5) & 63);
  dt.second = static_cast<uint16_t>((time & 31) * 2);
  return dt;
}

std::string MonthAbbrev(uint16_t month) {
  static const char* const kNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return (month >= 1 && month <= 12) ? kNames[month - 1] : "???";
}

std::string FormatDateTime(const DateTimeRec& dt, const std::string& tmpl) {
  std::string result = tmpl;
  // Tokens are looked for in an upper-cased copy of the template, never in
  // the result, so a value already written can not be taken for a token.
  const std::string search = UpperText(tmpl);
  // In this order; each value is made only when its token is there.
  auto put = [&](const char* token, auto value) {
    size_t pos = search.find(token);
    if (pos != std::string::npos) Overwrite(result, pos, value());
  };
  put("DD", [&] { return TwoDigits(dt.day); });
  put("YY", [&] {
    std::string year = PadLeft(LongToText(dt.year), '0', 4);
    return search.find("YYYY") == std::string::npos ? year.substr(2, 2) : year;
  });
  put("MM", [&] { return TwoDigits(dt.month); });
  put("HH", [&] { return TwoDigits(dt.hour); });
  put("SS", [&] { return TwoDigits(dt.second); });
  put("II", [&] { return TwoDigits(dt.minute); });
  put("NNN", [&] { return MonthAbbrev(dt.month); });
  return result;
}

std::string PackedDateText(PackedDateTime packed) {
  DateTimeRec dt = UnpackDateTime(packed);
  // The year is 1980 to 2107: its last two digits are those of its
  // four-digit text.
  std::string text = TwoDigits(dt.month);
  text += '-';
  text += TwoDigits(dt.day);
  text += '-';
  text += TwoDigits(dt.year % 100u);
  return text;
}

std::string PackedTimeText(PackedDateTime packed) {
  DateTimeRec dt = UnpackDateTime(packed);
  std::string text = TwoDigits(dt.hour);
  text += ':';
  text += TwoDigits(dt.minute);
  text += ':';
  text += TwoDigits(dt.second);
  return text;
}

}  // namespace support
