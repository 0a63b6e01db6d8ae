#include "engine/api/date_time.h"

#include <cstdio>

namespace sandbox::date_time {

namespace {
const int64_t days1900 = civilToDays(1900, 1, 1);
} // namespace

int64_t civilToDays(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void daysToCivil(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

std::string format(const DateTime2Value& v, SqlType type, int scale)
{
    char buf[96];
    std::string out;
    if (type != SqlType::Time) {
        int64_t y = 0;
        unsigned m = 0, d = 0;
        daysToCivil(v.days + days1900, y, m, d);
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
        out = buf;
        if (type == SqlType::Date)
            return out;
        out += ' ';
    }
    const int64_t seconds = v.time / TimeUnitsPerSecond;
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    out += buf;
    if (scale > 0) {
        std::snprintf(buf, sizeof buf, "%07lld",
                      static_cast<long long>(v.time % TimeUnitsPerSecond));
        out += '.';
        out += std::string(buf).substr(0, static_cast<size_t>(scale));
    }
    if (type == SqlType::DateTimeOffset) {
        const int o = v.offsetMinutes < 0 ? -v.offsetMinutes : v.offsetMinutes;
        std::snprintf(buf, sizeof buf, " %c%02d:%02d", v.offsetMinutes < 0 ? '-' : '+', o / 60,
                      o % 60);
        out += buf;
    }
    return out;
}

int formatLength(SqlType type, int scale)
{
    const int fraction = scale > 0 ? scale + 1 : 0;
    switch (type) {
    case SqlType::Date:
        return 10;
    case SqlType::Time:
        return 8 + fraction;
    case SqlType::DateTime2:
        return 19 + fraction;
    default:
        return 26 + fraction;
    }
}

DateTime2Value toUtc(const DateTime2Value& v)
{
    DateTime2Value out = v;
    int64_t t = v.time - int64_t{v.offsetMinutes} * 60 * TimeUnitsPerSecond;
    while (t < 0) {
        t += TimeUnitsPerDay;
        --out.days;
    }
    while (t >= TimeUnitsPerDay) {
        t -= TimeUnitsPerDay;
        ++out.days;
    }
    out.time = t;
    out.offsetMinutes = 0;
    return out;
}

} // namespace sandbox::date_time
