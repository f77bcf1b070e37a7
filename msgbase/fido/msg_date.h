// The 20-byte date-and-time field of a stored message: how it is written
// ('DD Mon YY  HH:MM:00' and a NUL) and the four layouts it is read in.
#pragma once

#include <string>

namespace msgbase {

namespace msg {

// Date and time of a header whose field fits no layout.
inline constexpr const char* kUnreadableDate = "09-06-89";
inline constexpr const char* kUnreadableTime = "19:76";

// Bytes 144..154 for a date 'MM-DD-YY': 'DD Mon YY  ' (11 characters, no
// NUL); "???" for a month outside 1..12, blanks where the text is short.
std::string DateFieldHead(const std::string& date_text);
// Bytes from 155 on for a time 'HH:MM': the first 8 characters of the time
// followed by ":00", then a NUL ('HH:MM:00' and the NUL: 9 bytes).
std::string TimeFieldTail(const std::string& time_text);

// Reads the field (the text up to its first NUL, at most 20 characters) in
// the layouts 'DD Mon YY  HH:MM:SS', 'DD Mon YY HH:MM:SS',
// 'Www DD Mon YY HH:MM' and 'DD-MM-YYYY HH:MM', tested in that order.
// Gives 'MM-DD-YY' and 'HH:MM' with blanks turned into '0'; false (date and
// time left empty) when no layout fits.
bool ParseDateField(const std::string& field, std::string& date, std::string& time);

}  // namespace msg

}  // namespace msgbase
