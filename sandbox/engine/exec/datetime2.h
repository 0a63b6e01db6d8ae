#pragma once
// date, time(n), datetime2(n), datetimeoffset(n) and smalldatetime: their text forms and the
// conversions between them and datetime.

#include "engine/api/date_time.h"
#include "engine/api/engine_api.h"

#include <optional>
#include <string>

namespace sandbox::exec {

using date_time::civilToDays;
using date_time::daysToCivil;
using date_time::FirstDay;
using date_time::LastDay;
using date_time::TimeUnitsPerDay;
using date_time::TimeUnitsPerSecond;
using date_time::toUtc;

// "2024-01-02", "20240102", "2024-01-02 13:45:30.1234567", "2024-01-02T13:45:30+08:00",
// "13:45:30.5" (on 1900-01-01), "1/2/2024 1:45PM"; offset says whether an offset was given.
std::optional<DateTime2Value> parseDateTime2(const std::string& text, bool& offset);
inline std::string formatDateTime2(const DateTime2Value& v, SqlType type, int scale)
{
    return date_time::format(v, type, scale);
}

// The newer types read any date-time value; datetime reads them rounded to 1/300 s.
DateTime2Value toDateTime2(const Value& v);
DateTimeValue toDateTime(const DateTime2Value& v);
// time rounded to `scale` fractional digits, a carry going into the day.
DateTime2Value roundToScale(DateTime2Value v, int scale);
// smalldatetime: to the minute (29.998 s rounds down, 29.999 s up).
DateTimeValue roundToMinute(DateTimeValue v);

} // namespace sandbox::exec
