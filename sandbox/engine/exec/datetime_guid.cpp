// DATETIME and UNIQUEIDENTIFIER text forms.
#include "engine/exec/datetime2.h"
#include "engine/exec/values.h"

#include "engine/util/text.h"

#include <cstdio>

namespace sandbox::exec {

namespace {
const int64_t days1900 = civilToDays(1900, 1, 1);
} // namespace

namespace {
thread_local std::string dateOrder = "mdy";

// Whether the day comes before the month in a SET DATEFORMAT order.
bool dayFirst()
{
    return dateOrder.find('d') < dateOrder.find('m');
}
} // namespace

DateOrderScope::DateOrderScope(const std::string& order) : m_previous(dateOrder)
{
    dateOrder = order;
}

DateOrderScope::~DateOrderScope()
{
    dateOrder = m_previous;
}

bool dateOrderDayFirst()
{
    return dayFirst();
}

std::optional<DateTimeValue> parseDateTime(const std::string& input)
{
    const std::string s = text::trim(input);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    size_t pos = 0;
    const auto number = [&](int maxDigits, int& out) {
        int n = 0;
        out = 0;
        while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
            out = out * 10 + (s[pos] - '0');
            ++pos;
            ++n;
        }
        return n;
    };
    int first = 0;
    const int firstDigits = number(8, first);
    if (firstDigits == 8) { // YYYYMMDD
        y = first / 10000;
        mo = first / 100 % 100;
        d = first % 100;
    } else if (firstDigits == 4 && pos < s.size() &&
               (s[pos] == '-' || s[pos] == '/' || s[pos] == '.')) {
        y = first;
        const char sep = s[pos++];
        if (!number(2, mo) || pos >= s.size() || s[pos++] != sep || !number(2, d))
            return std::nullopt;
        // yyyy-mm-dd reads as year, day, month under a day-first DATEFORMAT (dmy, ydm), except
        // in the ISO form with T.
        if (dayFirst() && s.find('T') == std::string::npos)
            std::swap(mo, d);
    } else if ((firstDigits == 1 || firstDigits == 2) && pos < s.size() &&
               (s[pos] == '/' || s[pos] == '-')) {
        mo = first; // month/day/year, or day/month/year under a day-first DATEFORMAT
        const char sep = s[pos++];
        if (!number(2, d) || pos >= s.size() || s[pos++] != sep || number(4, y) != 4)
            return std::nullopt;
        if (dayFirst())
            std::swap(mo, d);
    } else {
        return std::nullopt;
    }
    if (pos < s.size()) {
        if (s[pos] != ' ' && s[pos] != 'T')
            return std::nullopt;
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T'))
            ++pos;
        if (!number(2, h) || pos >= s.size() || s[pos++] != ':' || !number(2, mi))
            return std::nullopt;
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            if (!number(2, sec))
                return std::nullopt;
            if (pos < s.size() && s[pos] == '.') {
                ++pos;
                int frac = 0;
                const int digits = number(3, frac);
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
                    ++pos;
                ms = digits == 1 ? frac * 100 : (digits == 2 ? frac * 10 : frac);
            }
        }
        while (pos < s.size() && s[pos] == ' ')
            ++pos;
        if (pos + 1 < s.size() + 1 && pos < s.size()) {
            const std::string rest = text::upperAscii(s.substr(pos));
            if (rest == "PM" && h < 12)
                h += 12;
            else if (rest == "AM" && h == 12)
                h = 0;
            else if (rest != "AM" && rest != "PM")
                return std::nullopt;
        }
    }
    if (y < 1753 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 ||
        sec > 59)
        return std::nullopt;
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > monthDays[mo - 1] + (mo == 2 && leap ? 1 : 0))
        return std::nullopt;
    DateTimeValue v;
    v.days = static_cast<int32_t>(
        civilToDays(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - days1900);
    v.ticks = static_cast<uint32_t>((h * 3600 + mi * 60 + sec) * 300 + (ms * 300 + 500) / 1000);
    return v;
}

std::string formatDateTime(DateTimeValue v)
{
    int64_t y = 0;
    unsigned m = 0, d = 0;
    daysToCivil(v.days + days1900, y, m, d);
    const uint64_t totalMs = (static_cast<uint64_t>(v.ticks) * 1000 + 150) / 300;
    const unsigned h = static_cast<unsigned>(totalMs / 3600000),
                   mi = static_cast<unsigned>(totalMs / 60000 % 60),
                   s = static_cast<unsigned>(totalMs / 1000 % 60),
                   ms = static_cast<unsigned>(totalMs % 1000);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02u:%02u:%02u.%03u",
                  static_cast<long long>(y), m, d, h, mi, s, ms);
    return buf;
}

std::optional<std::string> parseGuid(const std::string& input)
{
    std::string s = text::trim(input);
    if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        return std::nullopt;
    std::string hex;
    for (char c : s)
        if (c != '-')
            hex.push_back(c);
    std::string canonical;
    for (size_t i = 0; i < 32; i += 2) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = hex[i + static_cast<size_t>(k)];
            int nibble = 0;
            if (c >= '0' && c <= '9')
                nibble = c - '0';
            else if (c >= 'a' && c <= 'f')
                nibble = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                nibble = c - 'A' + 10;
            else
                return std::nullopt;
            v = v * 16 + nibble;
        }
        canonical.push_back(static_cast<char>(v));
    }
    // Wire order: the first three groups little-endian.
    std::string wire = canonical;
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        wire[static_cast<size_t>(i)] = canonical[static_cast<size_t>(order[i])];
    return wire;
}

std::string formatGuid(const std::string& wire)
{
    if (wire.size() != 16)
        return {};
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string out;
    static const char* digits = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        const auto b = static_cast<unsigned char>(wire[static_cast<size_t>(order[i])]);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

} // namespace sandbox::exec
