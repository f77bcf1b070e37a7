// The clock as a packed DOS time, and conversions through the Julian day
// number to seconds since 1970 (local wall-clock time counted as UTC).
#pragma once

#include <cstdint>

#include "support/date_time.h"

namespace support {

// Reads the clock once, so date and time belong to the same instant.
PackedDateTime CurrentPackedTime();
int32_t DateToJulianDay(const DateTimeRec& dt);
void JulianDayToDate(int32_t jd, uint16_t& year, uint16_t& month, uint16_t& day);
void UnixToDateTime(int32_t t, DateTimeRec& rec);
int32_t DateTimeToUnix(const DateTimeRec& rec);
int32_t PackedToUnix(PackedDateTime packed);

}  // namespace support
