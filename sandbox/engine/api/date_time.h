#pragma once
// The calendar of the date and time types and their ISO text forms, shared by the engine and the
// wire (which sends date, time, datetime2 and datetimeoffset as text to clients before TDS 7.3).

#include "engine/api/engine_api.h"

#include <string>

namespace sandbox::date_time {

// Proleptic Gregorian calendar: days since 1970-01-01 and back.
int64_t civilToDays(int64_t y, unsigned m, unsigned d);
void daysToCivil(int64_t z, int64_t& y, unsigned& m, unsigned& d);

inline constexpr int64_t TimeUnitsPerSecond = 10000000; // 100 ns
inline constexpr int64_t TimeUnitsPerDay = 86400 * TimeUnitsPerSecond;
// 0001-01-01 and 9999-12-31 as days since 1900-01-01.
inline constexpr int32_t FirstDay = -693595;
inline constexpr int32_t LastDay = 2958463;

// The ISO form of a value of `type` (Date, Time, DateTime2, DateTimeOffset) with `scale`
// fractional digits: "2024-01-02 13:45:30.1234567 +08:00".
std::string format(const DateTime2Value& v, SqlType type, int scale);
// Its length in characters, as the text form's nvarchar(n) column declares it.
int formatLength(SqlType type, int scale);
// The instant on the UTC line (offset 0).
DateTime2Value toUtc(const DateTime2Value& v);

} // namespace sandbox::date_time
