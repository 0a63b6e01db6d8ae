#include "protocol/column_encoding.h"

#include "engine/api/date_time.h"
#include "protocol/code_page.h"
#include "protocol/tds_version.h"
#include "protocol/tokens.h"
#include "protocol/ucs2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace sandbox::tds {
namespace {

enum WireType : uint8_t
{
    Int1Type = 0x30,
    BitType = 0x32,
    Int2Type = 0x34,
    Int4Type = 0x38,
    DateTim4Type = 0x3A,
    Flt4Type = 0x3B,
    MoneyType = 0x3C,
    DateTimeType = 0x3D,
    Flt8Type = 0x3E,
    Money4Type = 0x7A,
    Int8Type = 0x7F,
    GuidType = 0x24,
    IntNType = 0x26,
    DateNType = 0x28,
    TimeNType = 0x29,
    DateTime2NType = 0x2A,
    DateTimeOffsetNType = 0x2B,
    VariantType = 0x62,
    BitNType = 0x68,
    DecimalNType = 0x6A,
    FltNType = 0x6D,
    MoneyNType = 0x6E,
    DateTimNType = 0x6F,
    ImageType = 0x22,
    NTextType = 0x63,
    BigVarBinaryType = 0xA5,
    BigBinaryType = 0xAD,
    BigCharType = 0xAF,
    NVarCharType = 0xE7,
    NCharType = 0xEF,
};

// A text pointer and timestamp for ntext/image values in rows; clients only test it for NULL.
constexpr uint8_t TextPointer[16] = {'c', 'o', 'r', 'v', 'a', 'n', 'e', '-',
                                     's', 'a', 'n', 'd', 'b', 'o', 'x', '!'};

constexpr uint16_t PlpMaxLength = 0xFFFF;
constexpr uint64_t PlpNull = 0xFFFFFFFFFFFFFFFFull;
constexpr size_t PlpChunk = 8000;
constexpr int32_t DaysFrom0001To1900 = 693595;
constexpr uint32_t VariantMaxLength = 8009;
constexpr int CharCodePage = 936; // the collation's, Chinese_PRC_CI_AS

int intWidth(SqlType t)
{
    switch (t) {
    case SqlType::TinyInt:
    case SqlType::Bit:
        return 1;
    case SqlType::SmallInt:
        return 2;
    case SqlType::Int:
    case SqlType::SmallMoney:
    case SqlType::SmallDateTime:
    case SqlType::Real:
        return 4;
    default:
        return 8;
    }
}

int decimalWidth(int precision)
{
    if (precision <= 9)
        return 5;
    if (precision <= 19)
        return 9;
    if (precision <= 28)
        return 13;
    return 17;
}

int decimalPrecision(const Column& c)
{
    return c.precision < 1 ? 18 : std::min(c.precision, 38);
}

bool isNewDateTime(SqlType t)
{
    return t == SqlType::Date || t == SqlType::Time || t == SqlType::DateTime2 ||
           t == SqlType::DateTimeOffset;
}

int timeScale(const Column& c)
{
    return std::clamp(c.scale, 0, 7);
}

size_t timeBytes(int scale)
{
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

// Byte limit of a variable-length column, or 0 for a max (PLP) column.
size_t variableByteLimit(const Column& c)
{
    if (c.type == SqlType::NVarChar) {
        if (c.maxLength < 0 || c.maxLength > 4000)
            return 0;
        return c.maxLength == 0 ? 8000 : size_t(c.maxLength) * 2;
    }
    if (isNewDateTime(c.type))
        return size_t(date_time::formatLength(c.type, timeScale(c))) * 2;
    if (c.maxLength < 0 || c.maxLength > 8000)
        return 0;
    return c.maxLength == 0 ? 8000 : size_t(c.maxLength);
}

Int128 unscaledDecimal(const Value& v)
{
    if (const auto* d = std::get_if<DecimalValue>(&v))
        return d->unscaled;
    if (const auto* i = std::get_if<int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<Int128>(*d);
    return 0;
}

std::optional<int64_t> asInteger(const Value& v)
{
    if (const auto* i = std::get_if<int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        if (std::isfinite(*d) && std::fabs(*d) < 9.2e18)
            return static_cast<int64_t>(*d);
    }
    if (const auto* d = std::get_if<DecimalValue>(&v))
        return static_cast<int64_t>(d->unscaled);
    return std::nullopt;
}

std::optional<double> asDouble(const Value& v)
{
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<int64_t>(&v))
        return static_cast<double>(*i);
    return std::nullopt;
}

std::string asText(const Value& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v))
        return std::to_string(*d);
    return {};
}

// UTF-16LE bytes of text, cut to limit bytes at a character boundary (0 = no limit).
std::string textBytes(const std::string& utf8, size_t limit)
{
    std::u16string units = utf8ToUtf16(utf8);
    if (limit != 0 && units.size() * 2 > limit) {
        size_t n = limit / 2;
        if (n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF)
            --n;
        units.resize(n);
    }
    std::string out;
    appendUtf16le(out, units);
    return out;
}

// char(n): the code page's bytes, cut at a character boundary and padded with spaces to n.
std::string charBytes(const std::string& utf8, size_t n)
{
    std::string bytes = encodeCodePage(utf8, CharCodePage);
    if (bytes.size() > n) {
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t step = static_cast<unsigned char>(bytes[at]) >= 0x81 ? 2 : 1;
            if (at + step > n)
                break;
            at += step;
        }
        bytes.resize(at);
    }
    bytes.resize(n, ' ');
    return bytes;
}

void writePlp(WireWriter& w, const std::string& bytes)
{
    w.u64le(bytes.size());
    for (size_t at = 0; at < bytes.size(); at += PlpChunk) {
        const size_t n = std::min(PlpChunk, bytes.size() - at);
        w.u32le(static_cast<uint32_t>(n));
        w.bytes(std::string_view(bytes).substr(at, n));
    }
    w.u32le(0);
}

void writeVariable(WireWriter& w, const Column& c, const std::string* bytes)
{
    const size_t limit = variableByteLimit(c);
    if (limit == 0) {
        if (!bytes)
            w.u64le(PlpNull);
        else
            writePlp(w, *bytes);
        return;
    }
    if (!bytes) {
        w.u16le(0xFFFF);
        return;
    }
    const size_t n = std::min(bytes->size(), limit);
    w.u16le(static_cast<uint16_t>(n));
    w.bytes(std::string_view(*bytes).substr(0, n));
}

// ntext/image: in a row a text pointer, a timestamp and the value; in RETURNVALUE, as in RPC
// parameters, the value alone.
void writeLegacyLob(WireWriter& w, const Column& c, const Value& v, bool inRow)
{
    const auto* s = std::get_if<std::string>(&v);
    std::string bytes;
    if (s)
        bytes = c.type == SqlType::NVarChar ? textBytes(*s, 0) : *s;
    else if (!std::holds_alternative<std::monostate>(v) && c.type == SqlType::NVarChar)
        bytes = textBytes(asText(v), 0);
    const bool isNull = std::holds_alternative<std::monostate>(v);
    if (inRow) {
        if (isNull) {
            w.u8(0);
            return;
        }
        w.u8(sizeof TextPointer);
        w.bytes(TextPointer, sizeof TextPointer);
        w.u64le(0); // timestamp
    } else if (isNull) {
        w.u32le(0xFFFFFFFF);
        return;
    }
    w.u32le(static_cast<uint32_t>(bytes.size()));
    w.bytes(bytes);
}

void littleEndian(WireWriter& w, uint64_t bits, int width)
{
    for (int k = 0; k < width; ++k)
        w.u8(static_cast<uint8_t>(bits >> (8 * k)));
}

// The fixed-length type of a non-nullable column, 0 when it has none.
uint8_t fixedType(SqlType t)
{
    switch (t) {
    case SqlType::TinyInt:
        return Int1Type;
    case SqlType::SmallInt:
        return Int2Type;
    case SqlType::Int:
        return Int4Type;
    case SqlType::BigInt:
        return Int8Type;
    case SqlType::Bit:
        return BitType;
    case SqlType::Real:
        return Flt4Type;
    case SqlType::Float:
        return Flt8Type;
    case SqlType::Money:
        return MoneyType;
    case SqlType::SmallMoney:
        return Money4Type;
    case SqlType::DateTime:
        return DateTimeType;
    case SqlType::SmallDateTime:
        return DateTim4Type;
    default:
        return 0;
    }
}

uint8_t nullableType(SqlType t)
{
    switch (t) {
    case SqlType::Bit:
        return BitNType;
    case SqlType::Real:
    case SqlType::Float:
        return FltNType;
    case SqlType::Money:
    case SqlType::SmallMoney:
        return MoneyNType;
    case SqlType::DateTime:
    case SqlType::SmallDateTime:
        return DateTimNType;
    default:
        return IntNType;
    }
}

bool sentAsFixed(const Column& c)
{
    return !c.nullable && fixedType(c.type) != 0;
}

bool sentAsText(const Column& c, uint32_t tdsVersion)
{
    return isNewDateTime(c.type) && !atLeast73(tdsVersion);
}

// The bytes of a fixed-size value (integers, bit, floats, money, datetime), without a length.
void writeFixedBytes(WireWriter& w, const Column& c, const Value& v)
{
    switch (c.type) {
    case SqlType::Real:
    case SqlType::Float: {
        const double d = asDouble(v).value_or(0);
        if (c.type == SqlType::Real) {
            const float f = static_cast<float>(d);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            w.u32le(bits);
        } else {
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            w.u64le(bits);
        }
        return;
    }
    case SqlType::Money: {
        // Two 4-byte halves, the high one first.
        const auto bits = static_cast<uint64_t>(asInteger(v).value_or(0));
        w.u32le(static_cast<uint32_t>(bits >> 32));
        w.u32le(static_cast<uint32_t>(bits));
        return;
    }
    case SqlType::DateTime:
    case SqlType::SmallDateTime: {
        DateTimeValue dt;
        if (const auto* p = std::get_if<DateTimeValue>(&v))
            dt = *p;
        if (c.type == SqlType::DateTime) {
            w.u32le(static_cast<uint32_t>(dt.days));
            w.u32le(dt.ticks);
        } else {
            w.u16le(static_cast<uint16_t>(dt.days));
            w.u16le(static_cast<uint16_t>(dt.ticks / (300 * 60)));
        }
        return;
    }
    default: {
        const int64_t i = asInteger(v).value_or(0);
        const uint64_t bits = c.type == SqlType::Bit ? (i != 0 ? 1 : 0) : static_cast<uint64_t>(i);
        littleEndian(w, bits, intWidth(c.type));
        return;
    }
    }
}

// date / time / datetime2 / datetimeoffset as TDS 7.3 sends them: time in 10^-scale s units,
// days since 0001-01-01, the offset in minutes; datetimeoffset's date and time in UTC.
void writeNewDateTime(WireWriter& w, const Column& c, const DateTime2Value& local)
{
    const DateTime2Value v = c.type == SqlType::DateTimeOffset ? date_time::toUtc(local) : local;
    const int scale = timeScale(c);
    const size_t tb = timeBytes(scale);
    int64_t units = v.time;
    for (int i = scale; i < 7; ++i)
        units /= 10;
    const size_t length = c.type == SqlType::Date        ? 3
                          : c.type == SqlType::Time      ? tb
                          : c.type == SqlType::DateTime2 ? tb + 3
                                                         : tb + 5;
    w.u8(static_cast<uint8_t>(length));
    if (c.type != SqlType::Date)
        littleEndian(w, static_cast<uint64_t>(units), static_cast<int>(tb));
    if (c.type != SqlType::Time)
        littleEndian(w, static_cast<uint64_t>(v.days + DaysFrom0001To1900), 3);
    if (c.type == SqlType::DateTimeOffset)
        w.u16le(static_cast<uint16_t>(local.offsetMinutes));
}

// sql_variant: the base type, its properties and the value, after a 4-byte length.
void writeVariant(WireWriter& w, const Value& v)
{
    WireWriter body;
    if (const auto* i = std::get_if<int64_t>(&v)) {
        const bool wide = *i > 2147483647LL || *i < -2147483648LL;
        body.u8(wide ? Int8Type : Int4Type);
        body.u8(0);
        littleEndian(body, static_cast<uint64_t>(*i), wide ? 8 : 4);
    } else if (const auto* d = std::get_if<double>(&v)) {
        body.u8(Flt8Type);
        body.u8(0);
        uint64_t bits;
        std::memcpy(&bits, d, sizeof bits);
        body.u64le(bits);
    } else if (const auto* dt = std::get_if<DateTimeValue>(&v)) {
        body.u8(DateTimeType);
        body.u8(0);
        body.u32le(static_cast<uint32_t>(dt->days));
        body.u32le(dt->ticks);
    } else {
        // Text as nvarchar(128) (SERVERPROPERTY's documented base type), longer paths as
        // nvarchar(4000); the properties are the collation, then the maximum length.
        const std::string bytes = textBytes(asText(v), 8000);
        body.u8(NVarCharType);
        body.u8(7);
        body.bytes(Collation, sizeof Collation);
        body.u16le(bytes.size() <= 256 ? 256 : 8000);
        body.bytes(bytes);
    }
    w.u32le(static_cast<uint32_t>(body.size()));
    w.bytes(body.data());
}
} // namespace

bool asLegacyLob(const Column& c, uint32_t tdsVersion)
{
    return !atLeast72(tdsVersion) && variableByteLimit(c) == 0 &&
           (c.type == SqlType::NVarChar || c.type == SqlType::VarBinary);
}

void writeTypeInfo(WireWriter& w, const Column& c, uint32_t tdsVersion)
{
    if (asLegacyLob(c, tdsVersion)) {
        if (c.type == SqlType::NVarChar) {
            w.u8(NTextType);
            w.u32le(0x7FFFFFFE);
            w.bytes(Collation, sizeof Collation);
        } else {
            w.u8(ImageType);
            w.u32le(0x7FFFFFFF);
        }
        return;
    }
    if (sentAsFixed(c)) {
        w.u8(fixedType(c.type));
        return;
    }
    if (sentAsText(c, tdsVersion)) {
        w.u8(NVarCharType);
        w.u16le(static_cast<uint16_t>(variableByteLimit(c)));
        w.bytes(Collation, sizeof Collation);
        return;
    }
    switch (c.type) {
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::Bit:
    case SqlType::Real:
    case SqlType::Float:
    case SqlType::Money:
    case SqlType::SmallMoney:
    case SqlType::DateTime:
    case SqlType::SmallDateTime:
        w.u8(nullableType(c.type));
        w.u8(static_cast<uint8_t>(intWidth(c.type)));
        break;
    case SqlType::Decimal: {
        const int precision = decimalPrecision(c);
        w.u8(DecimalNType);
        w.u8(static_cast<uint8_t>(decimalWidth(precision)));
        w.u8(static_cast<uint8_t>(precision));
        w.u8(static_cast<uint8_t>(std::clamp(c.scale, 0, precision)));
        break;
    }
    case SqlType::NVarChar: {
        if (c.fixedLength && c.maxLength > 0) {
            w.u8(c.ansi ? BigCharType : NCharType);
            w.u16le(static_cast<uint16_t>(c.ansi ? c.maxLength : c.maxLength * 2));
            w.bytes(Collation, sizeof Collation);
            break;
        }
        const size_t limit = variableByteLimit(c);
        w.u8(NVarCharType);
        w.u16le(limit == 0 ? PlpMaxLength : static_cast<uint16_t>(limit));
        w.bytes(Collation, sizeof Collation);
        break;
    }
    case SqlType::Date:
        w.u8(DateNType);
        break;
    case SqlType::Time:
    case SqlType::DateTime2:
    case SqlType::DateTimeOffset:
        w.u8(c.type == SqlType::Time        ? TimeNType
             : c.type == SqlType::DateTime2 ? DateTime2NType
                                            : DateTimeOffsetNType);
        w.u8(static_cast<uint8_t>(timeScale(c)));
        break;
    case SqlType::UniqueIdentifier:
        w.u8(GuidType);
        w.u8(16);
        break;
    case SqlType::VarBinary: {
        if (c.fixedLength && c.maxLength > 0) {
            w.u8(BigBinaryType);
            w.u16le(static_cast<uint16_t>(c.maxLength));
            break;
        }
        const size_t limit = variableByteLimit(c);
        w.u8(BigVarBinaryType);
        w.u16le(limit == 0 ? PlpMaxLength : static_cast<uint16_t>(limit));
        break;
    }
    case SqlType::Variant:
        w.u8(VariantType);
        w.u32le(VariantMaxLength);
        break;
    }
}

void writeValue(WireWriter& w, const Column& c, const Value& v, uint32_t tdsVersion, bool inRow)
{
    if (asLegacyLob(c, tdsVersion)) {
        writeLegacyLob(w, c, v, inRow);
        return;
    }
    const bool isNull = std::holds_alternative<std::monostate>(v);
    if (sentAsFixed(c)) {
        // The engine reports a column nullable when it holds a NULL; zeros keep the stream whole
        // should one slip through.
        writeFixedBytes(w, c, v);
        return;
    }
    if (sentAsText(c, tdsVersion)) {
        if (isNull) {
            writeVariable(w, c, nullptr);
            return;
        }
        const std::string bytes =
            textBytes(date_time::format(std::get<DateTime2Value>(v), c.type, timeScale(c)), 0);
        writeVariable(w, c, &bytes);
        return;
    }
    switch (c.type) {
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::Bit:
    case SqlType::Real:
    case SqlType::Float:
    case SqlType::Money:
    case SqlType::SmallMoney:
    case SqlType::DateTime:
    case SqlType::SmallDateTime: {
        const bool numeric = c.type != SqlType::DateTime && c.type != SqlType::SmallDateTime;
        const bool present =
            numeric ? (asInteger(v) || asDouble(v)) : std::holds_alternative<DateTimeValue>(v);
        if (isNull || !present) {
            w.u8(0);
            break;
        }
        w.u8(static_cast<uint8_t>(intWidth(c.type)));
        writeFixedBytes(w, c, v);
        break;
    }
    case SqlType::Decimal: {
        if (isNull) {
            w.u8(0);
            break;
        }
        const Int128 u = unscaledDecimal(v);
        __extension__ typedef unsigned __int128 Bits;
        const Bits magnitude = u < 0 ? Bits(0) - static_cast<Bits>(u) : static_cast<Bits>(u);
        const int width = decimalWidth(decimalPrecision(c));
        w.u8(static_cast<uint8_t>(width));
        w.u8(u < 0 ? 0 : 1);
        for (int k = 0; k < width - 1; ++k)
            w.u8(static_cast<uint8_t>(magnitude >> (8 * k)));
        break;
    }
    case SqlType::NVarChar: {
        if (isNull) {
            writeVariable(w, c, nullptr);
            break;
        }
        if (c.fixedLength && c.maxLength > 0) {
            const auto n = static_cast<size_t>(c.maxLength);
            std::string bytes;
            if (c.ansi) {
                bytes = charBytes(asText(v), n);
            } else {
                bytes = textBytes(asText(v), n * 2);
                while (bytes.size() < n * 2)
                    bytes += std::string(" \0", 2);
            }
            w.u16le(static_cast<uint16_t>(bytes.size()));
            w.bytes(bytes);
            break;
        }
        const std::string bytes = textBytes(asText(v), variableByteLimit(c));
        writeVariable(w, c, &bytes);
        break;
    }
    case SqlType::Date:
    case SqlType::Time:
    case SqlType::DateTime2:
    case SqlType::DateTimeOffset: {
        const auto* dt = std::get_if<DateTime2Value>(&v);
        if (!dt) {
            w.u8(0);
            break;
        }
        writeNewDateTime(w, c, *dt);
        break;
    }
    case SqlType::UniqueIdentifier: {
        const auto* s = std::get_if<std::string>(&v);
        if (!s || s->size() != 16) {
            w.u8(0);
            break;
        }
        w.u8(16);
        w.bytes(*s);
        break;
    }
    case SqlType::VarBinary: {
        const auto* s = std::get_if<std::string>(&v);
        if (s && c.fixedLength && c.maxLength > 0) {
            std::string bytes = *s;
            bytes.resize(static_cast<size_t>(c.maxLength), '\0');
            w.u16le(static_cast<uint16_t>(bytes.size()));
            w.bytes(bytes);
            break;
        }
        writeVariable(w, c, s);
        break;
    }
    case SqlType::Variant:
        if (isNull)
            w.u32le(0);
        else
            writeVariant(w, v);
        break;
    }
}

} // namespace sandbox::tds
