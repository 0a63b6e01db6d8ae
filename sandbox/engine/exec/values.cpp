#include "engine/exec/values.h"
#include "engine/exec/datetime2.h"
#include "engine/exec/decimal.h"
#include "engine/exec/messages.h"

#include "engine/api/sql_error.h"
#include "engine/util/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace sandbox::exec {

namespace {
using decimal::pow10;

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
        if (v == 0 && c == '0' && !dot)
            continue; // leading zeros take no precision
        v = v * 10 + (c - '0');
        if (v >= pow10(38))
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
    if (v >= pow10(38))
        return std::nullopt;
    return negative ? -v : v;
}

// A numeric value at `scale` (rounded half away from zero); ok is false when it has no exact
// form within 38 digits.
Int128 decimalOf(const Datum& d, int scale, bool& ok)
{
    ok = true;
    std::optional<Int128> v;
    if (isIntegerType(d.type))
        v = decimal::rescale(std::get<int64_t>(d.value), 0, scale);
    else if (d.type == SqlType::Decimal)
        v = decimal::rescale(decimalUnscaled(d.value), d.scale, scale);
    else if (isMoneyType(d.type))
        v = decimal::rescale(std::get<int64_t>(d.value), 4, scale);
    else if (d.type == SqlType::Real || d.type == SqlType::Float) {
        const long double x = static_cast<long double>(std::get<double>(d.value)) *
                              std::pow(10.0L, static_cast<long double>(scale));
        if (std::isfinite(x) && std::fabs(x) < 1e38L)
            v = static_cast<Int128>(std::round(x));
    }
    if (!v) {
        ok = false;
        return 0;
    }
    return *v;
}

SqlError overflow(const Column& target, const Datum& source)
{
    if (target.type == SqlType::TinyInt || target.type == SqlType::SmallInt) {
        return messages::overflowForType(typeName(target), toText(source));
    }
    if (target.type == SqlType::Decimal)
        return errors::overflowConverting(sourceTypeName(source), "numeric", 8);
    if (isMoneyType(target.type) && source.type != SqlType::NVarChar)
        return errors::overflowConverting(sourceTypeName(source), typeName(target), 2);
    return errors::arithmeticOverflow(typeName(target));
}

SqlError notAllowed(const Datum& d, const Column& target, Conversion mode)
{
    if (mode == Conversion::Explicit)
        return messages::explicitConversion(sourceTypeName(d), typeName(target));
    return messages::implicitConversion(sourceTypeName(d), typeName(target));
}

// "$1,234.56" and "-12.5": what CAST(... AS money) reads.
std::optional<Int128> parseMoney(const std::string& s)
{
    std::string t;
    for (char c : text::trim(s))
        if (c != ',' && c != '$')
            t.push_back(c);
    if (t.empty())
        return 0;
    return parseDecimal(t, 4);
}

int64_t integerOf(const Datum& d, const Column& target, Conversion mode)
{
    if (isIntegerType(d.type))
        return std::get<int64_t>(d.value);
    if (d.type == SqlType::Decimal) {
        const Int128 u = decimalUnscaled(d.value);
        const Int128 v = u / pow10(d.scale);
        if (target.type == SqlType::Bit)
            return u != 0 ? 1 : 0;
        if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
            throw overflow(target, d);
        return static_cast<int64_t>(v);
    }
    if (isMoneyType(d.type)) {
        // money to an integer rounds.
        const int64_t m = std::get<int64_t>(d.value);
        return static_cast<int64_t>(decimal::rescale(m, 4, 0).value_or(0));
    }
    if (d.type == SqlType::Real || d.type == SqlType::Float) {
        const double x = std::get<double>(d.value);
        if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
            throw overflow(target, d);
        if (target.type == SqlType::Bit && x != 0)
            return 1;
        return static_cast<int64_t>(std::trunc(x));
    }
    if (d.type == SqlType::NVarChar) {
        const auto& s = std::get<std::string>(d.value);
        if (target.type == SqlType::Bit && text::equalsIgnoreCase(text::trim(s), "true"))
            return 1;
        if (target.type == SqlType::Bit && text::equalsIgnoreCase(text::trim(s), "false"))
            return 0;
        if (auto parsed = parseInt(s))
            return *parsed;
        throw messages::conversionFailed(sourceTypeName(d), s, typeName(target));
    }
    if (d.type == SqlType::DateTime || d.type == SqlType::SmallDateTime) {
        const auto dt = std::get<DateTimeValue>(d.value);
        return dt.days + (dt.ticks >= 300u * 43200u ? 1 : 0);
    }
    if (d.type == SqlType::VarBinary) {
        const auto& b = std::get<std::string>(d.value);
        uint64_t u = 0;
        for (size_t i = b.size() > 8 ? b.size() - 8 : 0; i < b.size(); ++i)
            u = (u << 8) | static_cast<unsigned char>(b[i]);
        return static_cast<int64_t>(u);
    }
    throw notAllowed(d, target, mode);
}

Value toInteger(const Datum& d, const Column& target, Conversion mode)
{
    const int64_t v = integerOf(d, target, mode);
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

Value toDecimal(const Datum& d, const Column& target, Conversion mode)
{
    const int scale = std::max(0, target.scale);
    const int precision = target.precision > 0 ? target.precision : 18;
    Int128 u = 0;
    if (d.type == SqlType::NVarChar) {
        auto parsed = parseDecimal(std::get<std::string>(d.value), scale);
        if (!parsed)
            throw messages::conversionError(sourceTypeName(d), "numeric");
        u = *parsed;
    } else if (isNumericType(d.type)) {
        bool ok = true;
        u = decimalOf(d, scale, ok);
        if (!ok)
            throw overflow(target, d);
    } else {
        throw notAllowed(d, target, mode);
    }
    if (!decimal::fits(u, precision))
        throw overflow(target, d);
    return DecimalValue{u};
}

Value toMoney(const Datum& d, const Column& target, Conversion mode)
{
    Int128 u = 0;
    if (d.type == SqlType::NVarChar) {
        auto parsed = parseMoney(std::get<std::string>(d.value));
        if (!parsed)
            throw messages::conversionFailed(sourceTypeName(d), std::get<std::string>(d.value),
                                             typeName(target));
        u = *parsed;
    } else if (isNumericType(d.type)) {
        bool ok = true;
        u = decimalOf(d, 4, ok);
        if (!ok)
            throw overflow(target, d);
    } else {
        throw notAllowed(d, target, mode);
    }
    const Int128 hi = target.type == SqlType::SmallMoney
                          ? Int128{2147483647}
                          : Int128{std::numeric_limits<int64_t>::max()};
    if (u > hi || u < -hi - 1)
        throw overflow(target, d);
    return static_cast<int64_t>(u);
}

Value toText(const Datum& d, const Column& target, Conversion mode)
{
    std::string s = toText(d);
    if (target.maxLength > 0 && text::utf16Length(s) > static_cast<size_t>(target.maxLength)) {
        if (mode == Conversion::Store) {
            const std::string trimmed = rtrimSpaces(s);
            if (text::utf16Length(trimmed) > static_cast<size_t>(target.maxLength))
                throw errors::truncation();
        }
        s = text::firstUtf16Units(s, static_cast<size_t>(target.maxLength));
    }
    if (target.fixedLength && target.maxLength > 0) {
        const size_t n = text::utf16Length(s);
        if (n < static_cast<size_t>(target.maxLength))
            s.append(static_cast<size_t>(target.maxLength) - n, ' ');
    }
    return s;
}

Value toBinary(const Datum& d, const Column& target, Conversion mode)
{
    std::string b;
    if (d.type == SqlType::VarBinary || d.type == SqlType::UniqueIdentifier) {
        b = std::get<std::string>(d.value);
    } else if (d.type == SqlType::NVarChar) {
        if (mode != Conversion::Explicit)
            throw notAllowed(d, target, mode);
        b = std::get<std::string>(d.value);
    } else if (isIntegerType(d.type) || isMoneyType(d.type)) {
        const auto v = static_cast<uint64_t>(std::get<int64_t>(d.value));
        const int bytes =
            d.type == SqlType::BigInt || d.type == SqlType::Money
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
    if (target.fixedLength && target.maxLength > 0)
        b.resize(static_cast<size_t>(target.maxLength), '\0');
    return b;
}

// 242: a well-formed date outside the target's range.
SqlError outOfRange(const Datum& d, const Column& target)
{
    return SqlError(242, 16, 3,
                    "The conversion of a " + sourceTypeName(d) + " data type to a " +
                        typeName(target) + " data type resulted in an out-of-range value.",
                    true);
}

Value toDateTimeValue(const Datum& d, const Column& target, Conversion mode)
{
    std::optional<DateTimeValue> v;
    if (d.type == SqlType::DateTime || d.type == SqlType::SmallDateTime) {
        v = std::get<DateTimeValue>(d.value);
    } else if (isNewDateTimeType(d.type)) {
        DateTime2Value p = toDateTime2(d.value);
        if (d.type == SqlType::Time)
            p.days = 0;
        v = toDateTime(p);
    } else if (d.type == SqlType::NVarChar) {
        const auto& s = std::get<std::string>(d.value);
        v = parseDateTime(s);
        if (!v) {
            bool offset = false;
            const auto p = parseDateTime2(s, offset);
            if (!p)
                throw messages::dateConversionFailed();
            if (p->days < -53690) // before 1753-01-01
                throw outOfRange(d, target);
            v = toDateTime(*p);
        }
    } else if (auto x = toDouble(d); x && !isMoneyType(d.type) && d.type != SqlType::Decimal) {
        DateTimeValue t;
        const double days = std::floor(*x);
        t.days = static_cast<int32_t>(days);
        t.ticks = static_cast<uint32_t>(std::llround((*x - days) * 300.0 * 86400.0));
        v = t;
    } else {
        throw notAllowed(d, target, mode);
    }
    if (target.type == SqlType::SmallDateTime) {
        *v = roundToMinute(*v);
        if (v->days < 0 || v->days > 65378) { // 1900-01-01 to 2079-06-06
            if (d.type == SqlType::NVarChar)
                throw outOfRange(d, target);
            throw errors::overflowConverting("expression", "smalldatetime", 1);
        }
    }
    return *v;
}

Value toNewDateTime(const Datum& d, const Column& target, Conversion mode)
{
    DateTime2Value v;
    if (d.type == SqlType::NVarChar) {
        bool offset = false;
        auto parsed = parseDateTime2(std::get<std::string>(d.value), offset);
        if (!parsed)
            throw messages::dateConversionFailed();
        v = *parsed;
    } else if (isDateTimeType(d.type)) {
        v = toDateTime2(d.value);
        if (d.type == SqlType::Time && target.type != SqlType::Time)
            v.days = 0;
    } else {
        throw notAllowed(d, target, mode);
    }
    if (target.type != SqlType::DateTimeOffset)
        v.offsetMinutes = 0;
    if (target.type == SqlType::Date) {
        v.time = 0;
        return v;
    }
    v = roundToScale(v, std::clamp(target.scale, 0, 7));
    if (target.type == SqlType::Time)
        v.days = 0;
    if (v.days < FirstDay || v.days > LastDay)
        throw messages::dateConversionFailed();
    return v;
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

Value convert(const Datum& d0, const Column& target, Conversion mode)
{
    if (d0.isNull())
        return std::monostate{};
    Datum base;
    const Datum& d = baseOf(d0, base);
    switch (target.type) {
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::Bit:
        return toInteger(d, target, mode);
    case SqlType::Decimal:
        return toDecimal(d, target, mode);
    case SqlType::Money:
    case SqlType::SmallMoney:
        return toMoney(d, target, mode);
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
                throw messages::conversionError(sourceTypeName(d), "float");
        } else {
            throw notAllowed(d, target, mode);
        }
        if (target.type == SqlType::Real)
            x = static_cast<double>(static_cast<float>(x));
        return x;
    }
    case SqlType::NVarChar:
        return toText(d, target, mode);
    case SqlType::DateTime:
    case SqlType::SmallDateTime:
        return toDateTimeValue(d, target, mode);
    case SqlType::Date:
    case SqlType::Time:
    case SqlType::DateTime2:
    case SqlType::DateTimeOffset:
        return toNewDateTime(d, target, mode);
    case SqlType::UniqueIdentifier: {
        if (d.type == SqlType::UniqueIdentifier)
            return d.value;
        if (d.type == SqlType::NVarChar) {
            auto parsed = parseGuid(std::get<std::string>(d.value));
            if (!parsed)
                throw messages::guidConversionFailed();
            return *parsed;
        }
        if (d.type == SqlType::VarBinary) {
            std::string b = std::get<std::string>(d.value);
            b.resize(16, '\0');
            return b;
        }
        if (mode == Conversion::Explicit)
            throw notAllowed(d, target, mode);
        throw messages::operandTypeClash(sourceTypeName(d), "uniqueidentifier");
    }
    case SqlType::VarBinary:
        return toBinary(d, target, mode);
    case SqlType::Variant:
        // A base of int, bigint, float, datetime or text keeps its value; other bases travel as
        // their text.
        if ((isIntegerType(d.type) || d.type == SqlType::Float || d.type == SqlType::DateTime ||
             d.type == SqlType::NVarChar) &&
            !std::holds_alternative<DecimalValue>(d.value))
            return d.value;
        return toText(d);
    }
    return std::monostate{};
}

Datum convertDatum(const Datum& d, const Column& target, Conversion mode)
{
    Datum out;
    out.value = convert(d, target, mode);
    out.type = target.type;
    out.scale = target.type == SqlType::Decimal || target.type == SqlType::Time ||
                        target.type == SqlType::DateTime2 || target.type == SqlType::DateTimeOffset
                    ? std::max(0, target.scale)
                    : 0;
    if (isMoneyType(target.type))
        out.scale = 4;
    out.unicode = true;
    return out;
}

std::optional<int> compare(const Datum& a0, const Datum& b0)
{
    if (a0.isNull() || b0.isNull())
        return std::nullopt;
    Datum baseA, baseB;
    const Datum& a = baseOf(a0, baseA);
    const Datum& b = baseOf(b0, baseB);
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
        target.scale = other.type == SqlType::Decimal ? 10 : 7;
        // Compare numerically at a wide type so '1.5' = 1.5 and '7' = 7 both work.
        if (isIntegerType(other.type))
            target.type = SqlType::BigInt;
        if (isMoneyType(other.type))
            target.type = SqlType::Money;
        const Datum converted = convertDatum(aText ? a : b, target, Conversion::Implicit);
        return aText ? compare(converted, b) : compare(a, converted);
    }
    if (isDateTimeType(a.type) && isDateTimeType(b.type)) {
        const DateTime2Value x = toUtc(toDateTime2(a.value)), y = toUtc(toDateTime2(b.value));
        if (x.days != y.days)
            return sign(x.days, y.days);
        return sign(x.time, y.time);
    }
    if (a.type == SqlType::Real || a.type == SqlType::Float || b.type == SqlType::Real ||
        b.type == SqlType::Float || isDateTimeType(a.type) || isDateTimeType(b.type)) {
        const auto x = toDouble(a), y = toDouble(b);
        if (!x || !y)
            return sign(a.value.index(), b.value.index());
        return sign(*x, *y);
    }
    if (a.type == SqlType::Decimal || b.type == SqlType::Decimal || isMoneyType(a.type) ||
        isMoneyType(b.type)) {
        const auto scaleOf = [](const Datum& d) {
            return d.type == SqlType::Decimal ? d.scale : isMoneyType(d.type) ? 4 : 0;
        };
        const int scale = std::max(scaleOf(a), scaleOf(b));
        bool ok1 = true, ok2 = true;
        const Int128 x = decimalOf(a, scale, ok1), y = decimalOf(b, scale, ok2);
        if (ok1 && ok2)
            return sign(x, y);
        return sign(*toDouble(a), *toDouble(b));
    }
    if (std::holds_alternative<int64_t>(a.value) && std::holds_alternative<int64_t>(b.value))
        return sign(std::get<int64_t>(a.value), std::get<int64_t>(b.value));
    return sign(a.value.index(), b.value.index());
}

} // namespace sandbox::exec
