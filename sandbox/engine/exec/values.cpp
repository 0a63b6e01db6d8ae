#include "engine/exec/values.h"
#include "engine/exec/messages.h"

#include "engine/api/sql_error.h"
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
        return messages::overflowForType(typeName(target), toText(source));
    }
    if (target.type == SqlType::Decimal)
        return errors::overflowConverting(sourceTypeName(source), "numeric", 8);
    return errors::arithmeticOverflow(typeName(target));
}

SqlError notAllowed(const Datum& d, const Column& target, Conversion mode)
{
    if (mode == Conversion::Explicit)
        return messages::explicitConversion(sourceTypeName(d), typeName(target));
    return messages::implicitConversion(sourceTypeName(d), typeName(target));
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
                throw messages::conversionFailed(sourceTypeName(d), s, typeName(target));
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
                throw messages::conversionError(sourceTypeName(d), "float");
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
                throw messages::dateConversionFailed();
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

} // namespace sandbox::exec
