#include "engine/exec/datetime2.h"
#include "engine/exec/values.h"

#include "engine/util/text.h"

#include <cstdio>
#include <utility>

namespace sandbox::exec {

namespace {
const int64_t days1900 = civilToDays(1900, 1, 1);

bool validDate(int64_t y, int m, int d)
{
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= monthDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

struct Cursor
{
    const std::string& s;
    size_t pos = 0;
    bool at(char c) const { return pos < s.size() && s[pos] == c; }
    bool digit() const { return pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; }
    int number(int maxDigits, int64_t& out)
    {
        int n = 0;
        out = 0;
        while (digit() && n < maxDigits) {
            out = out * 10 + (s[pos++] - '0');
            ++n;
        }
        return n;
    }
    void spaces()
    {
        while (at(' '))
            ++pos;
    }
};

// hh:mm[:ss[.fffffff]] [AM|PM] as 100 ns units.
bool parseTime(Cursor& c, int64_t& units)
{
    int64_t h = 0, mi = 0, sec = 0, frac = 0;
    if (!c.number(2, h) || !c.at(':'))
        return false;
    ++c.pos;
    if (!c.number(2, mi))
        return false;
    if (c.at(':')) {
        ++c.pos;
        if (!c.number(2, sec))
            return false;
        if (c.at('.')) {
            ++c.pos;
            int digits = 0;
            while (c.digit()) {
                if (digits < 7) {
                    frac = frac * 10 + (c.s[c.pos] - '0');
                    ++digits;
                } else if (digits == 7) {
                    // Beyond 100 ns: rounded.
                    if (c.s[c.pos] >= '5')
                        ++frac;
                    ++digits;
                }
                ++c.pos;
            }
            for (int i = std::min(digits, 7); i < 7; ++i)
                frac *= 10;
        }
    }
    c.spaces();
    const std::string rest = text::upperAscii(c.s.substr(c.pos, 2));
    if (rest == "AM" || rest == "PM") {
        if (h > 12 || h == 0)
            return false;
        if (rest == "PM" && h < 12)
            h += 12;
        else if (rest == "AM" && h == 12)
            h = 0;
        c.pos += 2;
    }
    if (h > 23 || mi > 59 || sec > 59)
        return false;
    units = ((h * 60 + mi) * 60 + sec) * TimeUnitsPerSecond + frac;
    return true;
}
} // namespace

std::optional<DateTime2Value> parseDateTime2(const std::string& input, bool& offset)
{
    const std::string s = text::trim(input);
    Cursor c{s};
    offset = false;
    DateTime2Value v;
    int64_t first = 0;
    const size_t start = c.pos;
    const int firstDigits = c.number(8, first);
    bool haveDate = true;
    int64_t y = 1900, mo = 1, d = 1;
    if (firstDigits == 8) {
        y = first / 10000;
        mo = first / 100 % 100;
        d = first % 100;
    } else if (firstDigits == 4 && (c.at('-') || c.at('/') || c.at('.'))) {
        y = first;
        const char sep = s[c.pos++];
        if (!c.number(2, mo) || !c.at(sep))
            return std::nullopt;
        ++c.pos;
        if (!c.number(2, d))
            return std::nullopt;
    } else if ((firstDigits == 1 || firstDigits == 2) && (c.at('/') || c.at('-'))) {
        mo = first; // month/day/year, or day/month/year under a day-first DATEFORMAT
        const char sep = s[c.pos++];
        if (!c.number(2, d) || !c.at(sep))
            return std::nullopt;
        ++c.pos;
        if (c.number(4, y) != 4)
            return std::nullopt;
        // yyyy-mm-dd stays ISO for these types whatever the DATEFORMAT; a/b/yyyy follows it.
        if (dateOrderDayFirst())
            std::swap(mo, d);
    } else if ((firstDigits == 1 || firstDigits == 2) && c.at(':')) {
        haveDate = false;
        c.pos = start;
    } else {
        return std::nullopt;
    }
    if (!validDate(y, static_cast<int>(mo), static_cast<int>(d)))
        return std::nullopt;
    v.days = static_cast<int32_t>(
        civilToDays(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - days1900);
    if (haveDate) {
        if (c.at('T') || c.at(' ')) {
            ++c.pos;
            c.spaces();
        }
    }
    if (c.digit()) {
        if (!parseTime(c, v.time))
            return std::nullopt;
    }
    c.spaces();
    if (c.at('Z')) {
        ++c.pos;
        offset = true;
    } else if (c.at('+') || c.at('-')) {
        const int sign = c.at('-') ? -1 : 1;
        ++c.pos;
        int64_t oh = 0, om = 0;
        if (c.number(2, oh) != 2 || !c.at(':'))
            return std::nullopt;
        ++c.pos;
        if (c.number(2, om) != 2 || oh > 14 || om > 59 || oh * 60 + om > 14 * 60)
            return std::nullopt;
        v.offsetMinutes = static_cast<int16_t>(sign * (oh * 60 + om));
        offset = true;
    }
    if (c.pos != s.size())
        return std::nullopt;
    return v;
}

DateTime2Value toDateTime2(const Value& v)
{
    if (const auto* p = std::get_if<DateTime2Value>(&v))
        return *p;
    DateTime2Value out;
    if (const auto* dt = std::get_if<DateTimeValue>(&v)) {
        out.days = dt->days;
        // 1/300 s ticks to 100 ns units, rounded as SQL Server shows them (.003, .007).
        out.time = (static_cast<int64_t>(dt->ticks) * TimeUnitsPerSecond + 150) / 300;
    }
    return out;
}

DateTimeValue toDateTime(const DateTime2Value& v)
{
    DateTimeValue out;
    out.days = v.days;
    int64_t ticks = (v.time * 300 + TimeUnitsPerSecond / 2) / TimeUnitsPerSecond;
    if (ticks >= 300LL * 86400) {
        ticks -= 300LL * 86400;
        ++out.days;
    }
    out.ticks = static_cast<uint32_t>(ticks);
    return out;
}

DateTime2Value roundToScale(DateTime2Value v, int scale)
{
    int64_t unit = 1;
    for (int i = scale; i < 7; ++i)
        unit *= 10;
    v.time = (v.time + unit / 2) / unit * unit;
    if (v.time >= TimeUnitsPerDay) {
        v.time -= TimeUnitsPerDay;
        ++v.days;
    }
    return v;
}

DateTimeValue roundToMinute(DateTimeValue v)
{
    constexpr uint32_t perMinute = 300 * 60;
    uint32_t minutes = (v.ticks + perMinute / 2) / perMinute;
    if (minutes >= 24 * 60) {
        minutes = 0;
        ++v.days;
    }
    v.ticks = minutes * perMinute;
    return v;
}

} // namespace sandbox::exec
