// Calendar records and their text forms as message headers carry them.
#pragma once

#include <cstdint>
#include <string>

namespace support {

struct DateTimeRec {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
};

// DOS date (high 16 bits) and time (low 16 bits, seconds / 2).
using PackedDateTime = uint32_t;

PackedDateTime PackDateTime(const DateTimeRec& dt);
DateTimeRec UnpackDateTime(PackedDateTime packed);

// "Jan".."Dec" for 1..12, "???" otherwise.
std::string MonthAbbrev(uint16_t month);
// Overwrites the first DD, YY(YY), MM, HH, SS, II and NNN of the template
// (found in any letter case) with the values; the result has the template's
// length.
std::string FormatDateTime(const DateTimeRec& dt, const std::string& tmpl);
// "MM-DD-YY" and "HH:MM:SS".
std::string PackedDateText(PackedDateTime packed);
std::string PackedTimeText(PackedDateTime packed);

}  // namespace support
