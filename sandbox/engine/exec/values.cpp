#include "engine/exec/values.h"

#include "engine/sql_error.h"
#include "engine/util/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace sandbox::exec {

namespace {
__extension__ typedef __int128 Int128;

Int128 pow10(int n)
{
    Int128 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

bool isIntegerType(SqlType t)
{
    return t == SqlType::TinyInt || t == SqlType::SmallInt || t == SqlType::Int ||
           t == SqlType::BigInt || t == SqlType::Bit;
}

bool isNumericType(SqlType t)
{
    return isIntegerType(t) || t == SqlType::Decimal || t == SqlType::Real || t == SqlType::Float;
}

std::string sourceTypeName(const Datum& d)
{
    if (d.type == SqlType::NVarChar)
        return d.unicode ? "nvarchar" : "varchar";
    Column c;
    c.type = d.type;
    return typeName(c);
}

std::string rtrimSpaces(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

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

const int64_t days1900 = civilToDays(1900, 1, 1);

std::optional<int64_t> parseInt(const std::string& s)
{
    std::string t = text::trim(s);
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    if (t.empty())
        return 0; // '' converts to 0
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size())
        return std::nullopt;
    return v;
}

// "[-+]digits[.digits]" -> unscaled at `scale` (rounded); nullopt when not a number.
std::optional<Int128> parseDecimal(const std::string& s, int scale)
{
    std::string t = text::trim(s);
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.erase(0, 1);
    }
    if (t.empty())
        return std::nullopt;
    Int128 v = 0;
    int fracDigits = 0;
    bool dot = false;
    bool any = false;
    int roundDigit = -1;
    for (char c : t) {
        if (c == '.') {
            if (dot)
                return std::nullopt;
            dot = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        any = true;
        if (dot) {
            if (fracDigits == scale) {
                if (roundDigit < 0)
                    roundDigit = c - '0';
                continue;
            }
            ++fracDigits;
        }
        v = v * 10 + (c - '0');
        if (v > pow10(38))
            return std::nullopt;
    }
    if (!any)
        return std::nullopt;
    while (fracDigits < scale) {
        v *= 10;
        ++fracDigits;
    }
    if (roundDigit >= 5)
        v += 1;
    return negative ? -v : v;
}

Int128 decimalOf(const Datum& d, int scale, bool& ok)
{
    ok = true;
    if (isIntegerType(d.type))
        return static_cast<Int128>(std::get<int64_t>(d.value)) * pow10(scale);
    if (d.type == SqlType::Decimal) {
        const Int128 v = std::get<int64_t>(d.value);
        if (d.scale <= scale)
            return v * pow10(scale - d.scale);
        const Int128 div = pow10(d.scale - scale);
        Int128 q = v / div;
        const Int128 r = v % div;
        if (r * 2 >= div)
            ++q;
        else if (r * 2 <= -div)
            --q;
        return q;
    }
    if (d.type == SqlType::Real || d.type == SqlType::Float) {
        const double x = std::get<double>(d.value) * std::pow(10.0, scale);
        if (!std::isfinite(x) || std::fabs(x) > 9.2e18) {
            ok = false;
            return 0;
        }
        return static_cast<Int128>(std::llround(x));
    }
    ok = false;
    return 0;
}

std::string formatDecimal(int64_t unscaled, int scale)
{
    const bool negative = unscaled < 0;
    std::string digits = std::to_string(unscaled);
    if (negative)
        digits.erase(0, 1);
    if (scale > 0) {
        while (static_cast<int>(digits.size()) <= scale)
            digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - scale, '.');
    }
    return (negative ? "-" : "") + digits;
}

SqlError overflow(const Column& target, const Datum& source)
{
    if (target.type == SqlType::TinyInt || target.type == SqlType::SmallInt) {
        return SqlError(220, 16, 2,
                        "Arithmetic overflow error for data type " + typeName(target) +
                            ", value = " + toText(source) + ".");
    }
    if (target.type == SqlType::Decimal)
        return SqlError(8115, 16, 8,
                        "Arithmetic overflow error converting " + sourceTypeName(source) +
                            " to data type numeric.");
    return errors::arithmeticOverflow(typeName(target));
}

SqlError notAllowed(const Datum& d, const Column& target, Conversion mode)
{
    if (mode == Conversion::Explicit)
        return SqlError(529, 16, 2,
                        "Explicit conversion from data type " + sourceTypeName(d) + " to " +
                            typeName(target) + " is not allowed.");
    return SqlError(257, 16, 3,
                    "Implicit conversion from data type " + sourceTypeName(d) + " to " +
                        typeName(target) +
                        " is not allowed. Use the CONVERT function to run this query.");
}
} // namespace

Column makeColumn(SqlType type, int maxLength, int precision, int scale)
{
    Column c;
    c.type = type;
    c.maxLength = maxLength;
    c.precision = precision;
    c.scale = scale;
    return c;
}

Datum nullDatum(SqlType type)
{
    Datum d;
    d.type = type;
    return d;
}

Datum intDatum(int64_t v, SqlType type)
{
    Datum d;
    d.value = v;
    d.type = type;
    return d;
}

Datum textDatum(std::string v)
{
    Datum d;
    d.value = std::move(v);
    d.type = SqlType::NVarChar;
    return d;
}

std::string typeName(const Column& c)
{
    switch (c.type) {
    case SqlType::TinyInt:
        return "tinyint";
    case SqlType::SmallInt:
        return "smallint";
    case SqlType::Int:
        return "int";
    case SqlType::BigInt:
        return "bigint";
    case SqlType::Bit:
        return "bit";
    case SqlType::Real:
        return "real";
    case SqlType::Float:
        return "float";
    case SqlType::Decimal:
        return "numeric";
    case SqlType::NVarChar:
        return "nvarchar";
    case SqlType::DateTime:
        return "datetime";
    case SqlType::UniqueIdentifier:
        return "uniqueidentifier";
    case SqlType::VarBinary:
        return "varbinary";
    }
    return "int";
}

Value convert(const Datum& d, const Column& target, Conversion mode)
{
    if (d.isNull())
        return std::monostate{};
    switch (target.type) {
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::Bit: {
        int64_t v = 0;
        if (isIntegerType(d.type)) {
            v = std::get<int64_t>(d.value);
        } else if (d.type == SqlType::Decimal) {
            const Int128 u = std::get<int64_t>(d.value);
            v = static_cast<int64_t>(u / pow10(d.scale));
            if (target.type == SqlType::Bit && u != 0)
                v = 1;
        } else if (d.type == SqlType::Real || d.type == SqlType::Float) {
            const double x = std::get<double>(d.value);
            if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
                throw overflow(target, d);
            v = static_cast<int64_t>(std::trunc(x));
            if (target.type == SqlType::Bit && x != 0)
                v = 1;
        } else if (d.type == SqlType::NVarChar) {
            const auto& s = std::get<std::string>(d.value);
            if (target.type == SqlType::Bit && text::equalsIgnoreCase(text::trim(s), "true"))
                v = 1;
            else if (target.type == SqlType::Bit && text::equalsIgnoreCase(text::trim(s), "false"))
                v = 0;
            else if (auto parsed = parseInt(s))
                v = *parsed;
            else
                throw SqlError(245, 16, 1,
                               "Conversion failed when converting the " + sourceTypeName(d) +
                                   " value '" + s + "' to data type " + typeName(target) + ".",
                               true);
        } else if (d.type == SqlType::DateTime) {
            const auto dt = std::get<DateTimeValue>(d.value);
            v = dt.days + (dt.ticks >= 300u * 43200u ? 1 : 0);
        } else if (d.type == SqlType::VarBinary) {
            const auto& b = std::get<std::string>(d.value);
            uint64_t u = 0;
            for (size_t i = b.size() > 8 ? b.size() - 8 : 0; i < b.size(); ++i)
                u = (u << 8) | static_cast<unsigned char>(b[i]);
            v = static_cast<int64_t>(u);
        } else {
            throw notAllowed(d, target, mode);
        }
        if (target.type == SqlType::Bit)
            return static_cast<int64_t>(v != 0 ? 1 : 0);
        int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
        if (target.type == SqlType::TinyInt) {
            lo = 0;
            hi = 255;
        } else if (target.type == SqlType::SmallInt) {
            lo = -32768;
            hi = 32767;
        } else if (target.type == SqlType::Int) {
            lo = -2147483648LL;
            hi = 2147483647LL;
        }
        if (v < lo || v > hi)
            throw overflow(target, d);
        return v;
    }
    case SqlType::Decimal: {
        const int scale = std::max(0, target.scale);
        const int precision = target.precision > 0 ? target.precision : 18;
        Int128 u = 0;
        if (d.type == SqlType::NVarChar) {
            auto parsed = parseDecimal(std::get<std::string>(d.value), scale);
            if (!parsed)
                throw SqlError(8114, 16, 5,
                               "Error converting data type " + sourceTypeName(d) + " to numeric.",
                               true);
            u = *parsed;
        } else if (isNumericType(d.type)) {
            bool ok = true;
            u = decimalOf(d, scale, ok);
            if (!ok)
                throw overflow(target, d);
        } else {
            throw notAllowed(d, target, mode);
        }
        const Int128 limit = pow10(std::min(precision, 18));
        if (u >= limit || u <= -limit)
            throw overflow(target, d);
        return static_cast<int64_t>(u);
    }
    case SqlType::Real:
    case SqlType::Float: {
        double x = 0;
        if (auto v = toDouble(d)) {
            x = *v;
        } else if (d.type == SqlType::NVarChar) {
            const std::string s = text::trim(std::get<std::string>(d.value));
            char* end = nullptr;
            x = std::strtod(s.c_str(), &end);
            if (s.empty() || end != s.c_str() + s.size())
                throw SqlError(8114, 16, 5,
                               "Error converting data type " + sourceTypeName(d) + " to float.",
                               true);
        } else {
            throw notAllowed(d, target, mode);
        }
        if (target.type == SqlType::Real)
            x = static_cast<double>(static_cast<float>(x));
        return x;
    }
    case SqlType::NVarChar: {
        std::string s = toText(d);
        if (target.maxLength > 0 && text::utf16Length(s) > static_cast<size_t>(target.maxLength)) {
            if (mode == Conversion::Store) {
                const std::string trimmed = rtrimSpaces(s);
                if (text::utf16Length(trimmed) > static_cast<size_t>(target.maxLength))
                    throw errors::truncation();
            }
            s = text::firstUtf16Units(s, static_cast<size_t>(target.maxLength));
        }
        return s;
    }
    case SqlType::DateTime: {
        if (d.type == SqlType::DateTime)
            return d.value;
        if (d.type == SqlType::NVarChar) {
            auto parsed = parseDateTime(std::get<std::string>(d.value));
            if (!parsed)
                throw SqlError(
                    241, 16, 1,
                    "Conversion failed when converting date and/or time from character string.",
                    true);
            return *parsed;
        }
        if (auto x = toDouble(d)) {
            DateTimeValue v;
            const double days = std::floor(*x);
            v.days = static_cast<int32_t>(days);
            v.ticks = static_cast<uint32_t>(std::llround((*x - days) * 300.0 * 86400.0));
            return v;
        }
        throw notAllowed(d, target, mode);
    }
    case SqlType::UniqueIdentifier: {
        if (d.type == SqlType::UniqueIdentifier)
            return d.value;
        if (d.type == SqlType::NVarChar) {
            auto parsed = parseGuid(std::get<std::string>(d.value));
            if (!parsed)
                throw SqlError(8169, 16, 2,
                               "Conversion failed when converting from a character string to "
                               "uniqueidentifier.",
                               true);
            return *parsed;
        }
        if (d.type == SqlType::VarBinary) {
            std::string b = std::get<std::string>(d.value);
            b.resize(16, '\0');
            return b;
        }
        if (mode == Conversion::Explicit)
            throw notAllowed(d, target, mode);
        throw SqlError(206, 16, 2,
                       "Operand type clash: " + sourceTypeName(d) +
                           " is incompatible with uniqueidentifier",
                       true);
    }
    case SqlType::VarBinary: {
        std::string b;
        if (d.type == SqlType::VarBinary || d.type == SqlType::UniqueIdentifier) {
            b = std::get<std::string>(d.value);
        } else if (d.type == SqlType::NVarChar) {
            if (mode != Conversion::Explicit)
                throw notAllowed(d, target, mode);
            b = std::get<std::string>(d.value);
        } else if (isIntegerType(d.type)) {
            const auto v = static_cast<uint64_t>(std::get<int64_t>(d.value));
            const int bytes =
                d.type == SqlType::BigInt
                    ? 8
                    : (d.type == SqlType::SmallInt
                           ? 2
                           : (d.type == SqlType::TinyInt || d.type == SqlType::Bit ? 1 : 4));
            for (int i = bytes - 1; i >= 0; --i)
                b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        } else {
            throw notAllowed(d, target, mode);
        }
        if (target.maxLength > 0 && b.size() > static_cast<size_t>(target.maxLength)) {
            if (mode == Conversion::Store)
                throw errors::truncation();
            b.resize(static_cast<size_t>(target.maxLength));
        }
        return b;
    }
    }
    return std::monostate{};
}

Datum convertDatum(const Datum& d, const Column& target, Conversion mode)
{
    Datum out;
    out.value = convert(d, target, mode);
    out.type = target.type;
    out.scale = target.type == SqlType::Decimal ? std::max(0, target.scale) : 0;
    out.unicode = true;
    return out;
}

std::optional<double> toDouble(const Datum& d)
{
    if (d.isNull())
        return std::nullopt;
    if (isIntegerType(d.type))
        return static_cast<double>(std::get<int64_t>(d.value));
    if (d.type == SqlType::Decimal)
        return static_cast<double>(std::get<int64_t>(d.value)) / std::pow(10.0, d.scale);
    if (d.type == SqlType::Real || d.type == SqlType::Float)
        return std::get<double>(d.value);
    if (d.type == SqlType::DateTime) {
        const auto v = std::get<DateTimeValue>(d.value);
        return v.days + v.ticks / (300.0 * 86400.0);
    }
    return std::nullopt;
}

std::optional<int> compare(const Datum& a, const Datum& b)
{
    if (a.isNull() || b.isNull())
        return std::nullopt;
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    const bool aText = a.type == SqlType::NVarChar, bText = b.type == SqlType::NVarChar;
    if (aText && bText)
        return text::compareIgnoreCase(rtrimSpaces(std::get<std::string>(a.value)),
                                       rtrimSpaces(std::get<std::string>(b.value)));
    if ((a.type == SqlType::VarBinary || a.type == SqlType::UniqueIdentifier) &&
        (b.type == SqlType::VarBinary || b.type == SqlType::UniqueIdentifier))
        return sign(std::get<std::string>(a.value), std::get<std::string>(b.value));
    if (aText || bText) {
        // The string takes the other side's type.
        const Datum& other = aText ? b : a;
        Column target;
        target.type = other.type;
        target.precision = 38;
        target.scale = other.type == SqlType::Decimal ? 10 : 0;
        if (other.type == SqlType::Decimal || isIntegerType(other.type)) {
            // Compare numerically at a wide type so '1.5' = 1.5 and '7' = 7 both work.
            if (isIntegerType(other.type)) {
                target.type = SqlType::BigInt;
            }
        }
        const Datum converted = convertDatum(aText ? a : b, target, Conversion::Implicit);
        return aText ? compare(converted, b) : compare(a, converted);
    }
    if (a.type == SqlType::DateTime && b.type == SqlType::DateTime) {
        const auto x = std::get<DateTimeValue>(a.value), y = std::get<DateTimeValue>(b.value);
        if (x.days != y.days)
            return sign(x.days, y.days);
        return sign(x.ticks, y.ticks);
    }
    if (a.type == SqlType::Real || a.type == SqlType::Float || b.type == SqlType::Real ||
        b.type == SqlType::Float || a.type == SqlType::DateTime || b.type == SqlType::DateTime) {
        const auto x = toDouble(a), y = toDouble(b);
        if (!x || !y)
            return sign(a.value.index(), b.value.index());
        return sign(*x, *y);
    }
    if (a.type == SqlType::Decimal || b.type == SqlType::Decimal) {
        const int scale = std::max(a.scale, b.scale);
        bool ok1 = true, ok2 = true;
        const Int128 x = decimalOf(a, scale, ok1), y = decimalOf(b, scale, ok2);
        return sign(x, y);
    }
    if (std::holds_alternative<int64_t>(a.value) && std::holds_alternative<int64_t>(b.value))
        return sign(std::get<int64_t>(a.value), std::get<int64_t>(b.value));
    return sign(a.value.index(), b.value.index());
}

std::string toText(const Datum& d)
{
    if (d.isNull())
        return {};
    switch (d.type) {
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::Bit:
        return std::to_string(std::get<int64_t>(d.value));
    case SqlType::Decimal:
        return formatDecimal(std::get<int64_t>(d.value), d.scale);
    case SqlType::Real:
    case SqlType::Float: {
        const double x = std::get<double>(d.value);
        char buf[64];
        if (std::fabs(x) < 1e15 && x == std::trunc(x))
            std::snprintf(buf, sizeof buf, "%.0f", x);
        else
            std::snprintf(buf, sizeof buf, "%.15g", x);
        return buf;
    }
    case SqlType::NVarChar:
        return std::get<std::string>(d.value);
    case SqlType::DateTime:
        return formatDateTime(std::get<DateTimeValue>(d.value));
    case SqlType::UniqueIdentifier:
        return formatGuid(std::get<std::string>(d.value));
    case SqlType::VarBinary:
        return std::get<std::string>(d.value);
    }
    return {};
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
    } else if ((firstDigits == 1 || firstDigits == 2) && pos < s.size() &&
               (s[pos] == '/' || s[pos] == '-')) {
        mo = first; // us_english: month/day/year
        const char sep = s[pos++];
        if (!number(2, d) || pos >= s.size() || s[pos++] != sep || number(4, y) != 4)
            return std::nullopt;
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

DeclaredType declaredType(const sql::TypeSpec& spec, int columnNumber,
                          const std::string& columnName, bool inCast)
{
    DeclaredType t;
    t.typeName = spec.name;
    Column& c = t.column;
    const std::string& n = spec.name;
    const int defaultLength = inCast ? 30 : 1;
    const auto stringType = [&](int maxAllowed, bool fixed) {
        c.type = SqlType::NVarChar;
        t.fixedLength = fixed;
        c.maxLength = spec.length == 0 ? defaultLength : spec.length;
        if (spec.length == -1 && fixed)
            throw errors::syntaxNear("max");
        if (c.maxLength > maxAllowed) {
            if (maxAllowed == 4000)
                throw SqlError(2717, 16, 2,
                               "The size (" + std::to_string(c.maxLength) +
                                   ") given to the parameter '" + columnName +
                                   "' exceeds the maximum allowed (4000).");
            throw SqlError(131, 15, 2,
                           "The size (" + std::to_string(c.maxLength) + ") given to the column '" +
                               columnName +
                               "' exceeds the maximum allowed for any data type (8000).");
        }
    };
    if (n == "tinyint")
        c.type = SqlType::TinyInt;
    else if (n == "smallint")
        c.type = SqlType::SmallInt;
    else if (n == "int" || n == "integer")
        c.type = SqlType::Int;
    else if (n == "bigint")
        c.type = SqlType::BigInt;
    else if (n == "bit")
        c.type = SqlType::Bit;
    else if (n == "real")
        c.type = SqlType::Real;
    else if (n == "float")
        c.type = (spec.precision > 0 && spec.precision <= 24) ? SqlType::Real : SqlType::Float;
    else if (n == "decimal" || n == "numeric" || n == "dec") {
        c.type = SqlType::Decimal;
        c.precision = spec.precision > 0 ? spec.precision : 18;
        c.scale = spec.scale >= 0 ? spec.scale : 0;
        if (c.precision > 38)
            throw SqlError(2750, 16, 1,
                           "Column or parameter #" + std::to_string(columnNumber) +
                               ": Specified column precision " + std::to_string(c.precision) +
                               " is greater than the maximum precision of 38.");
        if (c.scale > c.precision)
            throw SqlError(2751, 16, 1,
                           "Column or parameter #" + std::to_string(columnNumber) +
                               ": Specified column scale " + std::to_string(c.scale) +
                               " is greater than the specified precision of " +
                               std::to_string(c.precision) + ".");
        // Values are held as 64-bit unscaled integers: 18 digits is what fits.
        c.precision = std::min(c.precision, 38);
    } else if (n == "money") {
        c.type = SqlType::Decimal;
        c.precision = 19;
        c.scale = 4;
    } else if (n == "smallmoney") {
        c.type = SqlType::Decimal;
        c.precision = 10;
        c.scale = 4;
    } else if (n == "char")
        stringType(8000, true);
    else if (n == "varchar")
        stringType(8000, false);
    else if (n == "nchar")
        stringType(4000, true);
    else if (n == "nvarchar")
        stringType(4000, false);
    else if (n == "text" || n == "ntext" || n == "xml") {
        c.type = SqlType::NVarChar;
        c.maxLength = -1;
    } else if (n == "sysname") {
        c.type = SqlType::NVarChar;
        c.maxLength = 128;
        t.notNullByDefault = true;
    } else if (n == "datetime" || n == "smalldatetime" || n == "date" || n == "datetime2" ||
               n == "datetimeoffset")
        c.type = SqlType::DateTime;
    else if (n == "uniqueidentifier")
        c.type = SqlType::UniqueIdentifier;
    else if (n == "varbinary" || n == "binary") {
        c.type = SqlType::VarBinary;
        c.maxLength = spec.length == 0 ? defaultLength : spec.length;
        t.fixedLength = n == "binary";
        if (c.maxLength > 8000)
            throw SqlError(131, 15, 2,
                           "The size (" + std::to_string(c.maxLength) + ") given to the column '" +
                               columnName +
                               "' exceeds the maximum allowed for any data type (8000).");
    } else if (n == "image") {
        c.type = SqlType::VarBinary;
        c.maxLength = -1;
    } else {
        if (inCast)
            throw SqlError(243, 16, 1, "Type " + spec.name + " is not a defined system type.");
        throw SqlError(2715, 16, 6,
                       "Column, parameter, or variable #" + std::to_string(columnNumber) +
                           ": Cannot find data type " + spec.name + ".");
    }
    return t;
}

} // namespace sandbox::exec
