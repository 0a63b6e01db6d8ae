#include "protocol/typed_value.h"

#include "engine/api/date_time.h"
#include "protocol/code_page.h"
#include "protocol/tds_version.h"
#include "protocol/ucs2.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace sandbox::tds {
namespace {

enum WireType : uint8_t
{
    NullType = 0x1F,
    Int1 = 0x30,
    Bit = 0x32,
    Int2 = 0x34,
    Int4 = 0x38,
    DateTim4 = 0x3A,
    Flt4 = 0x3B,
    Money = 0x3C,
    DateTime = 0x3D,
    Flt8 = 0x3E,
    Money4 = 0x7A,
    Int8 = 0x7F,
    Guid = 0x24,
    IntN = 0x26,
    DateN = 0x28,
    TimeN = 0x29,
    DateTime2N = 0x2A,
    DateTimeOffsetN = 0x2B,
    Decimal = 0x37,
    Numeric = 0x3F,
    BitN = 0x68,
    DecimalN = 0x6A,
    NumericN = 0x6C,
    FltN = 0x6D,
    MoneyN = 0x6E,
    DateTimN = 0x6F,
    Image = 0x22,
    Text = 0x23,
    NText = 0x63,
    BigVarBinary = 0xA5,
    BigVarChar = 0xA7,
    BigBinary = 0xAD,
    BigChar = 0xAF,
    NVarChar = 0xE7,
    NChar = 0xEF,
};

constexpr uint16_t UShortMax = 0xFFFF;
constexpr uint64_t PlpNull = 0xFFFFFFFFFFFFFFFFull;
constexpr int32_t DaysFrom0001To1900 = 693595;
constexpr uint32_t TicksPerDay = 24u * 60 * 60 * 300;

Column column(SqlType type, int maxLength = 0, int precision = 0, int scale = 0)
{
    Column c;
    c.type = type;
    c.maxLength = maxLength;
    c.precision = precision;
    c.scale = scale;
    return c;
}

uint64_t littleEndian(const uint8_t* p, size_t n)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t{p[i]} << (8 * i);
    return v;
}

int64_t signedInteger(const uint8_t* p, size_t n)
{
    const uint64_t v = littleEndian(p, n);
    if (n == 8)
        return static_cast<int64_t>(v);
    const uint64_t sign = uint64_t{1} << (8 * n - 1);
    return static_cast<int64_t>((v ^ sign) - sign);
}

Value integerValue(const uint8_t* p, size_t n)
{
    // tinyint is the one unsigned integer type.
    return n == 1 ? Value{int64_t{p[0]}} : Value{signedInteger(p, n)};
}

SqlType integerType(size_t n)
{
    switch (n) {
    case 1:
        return SqlType::TinyInt;
    case 2:
        return SqlType::SmallInt;
    case 4:
        return SqlType::Int;
    default:
        return SqlType::BigInt;
    }
}

Value floatValue(const uint8_t* p, size_t n)
{
    if (n == 4) {
        float f;
        const uint32_t bits = static_cast<uint32_t>(littleEndian(p, 4));
        std::memcpy(&f, &bits, sizeof f);
        return double{f};
    }
    double d;
    const uint64_t bits = littleEndian(p, 8);
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

Value decimalValue(const uint8_t* p, size_t n)
{
    // A sign byte, then the magnitude, little-endian; 38 digits fit in 16 bytes.
    const bool positive = p[0] != 0;
    __extension__ typedef unsigned __int128 Bits;
    Bits magnitude = 0;
    for (size_t i = n - 1; i >= 1; --i)
        magnitude = (magnitude << 8) | p[i];
    Bits limit = 1;
    for (int i = 0; i < 38; ++i)
        limit *= 10;
    if (magnitude >= limit)
        throw ValueRejected(8115,
                            "Arithmetic overflow error converting numeric to data type numeric.");
    const auto v = static_cast<Int128>(magnitude);
    return DecimalValue{positive ? v : -v};
}

Value moneyValue(const uint8_t* p, size_t n)
{
    if (n == 4)
        return signedInteger(p, 4);
    // Two 4-byte halves, the high one first.
    const uint64_t high = littleEndian(p, 4);
    const uint64_t low = littleEndian(p + 4, 4);
    return static_cast<int64_t>((high << 32) | low);
}

size_t timeBytes(int scale)
{
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

Value dateTimeValue(int32_t days, uint32_t ticks)
{
    if (ticks >= TicksPerDay) {
        ticks -= TicksPerDay;
        ++days;
    }
    return DateTimeValue{days, ticks};
}

SqlType newDateTimeType(uint8_t type)
{
    switch (type) {
    case DateN:
        return SqlType::Date;
    case TimeN:
        return SqlType::Time;
    case DateTime2N:
        return SqlType::DateTime2;
    default:
        return SqlType::DateTimeOffset;
    }
}

// datetime2, date, time and datetimeoffset: time in 10^-scale s units, then days since
// 0001-01-01, then the offset in minutes (the stored time is UTC; the engine keeps local time).
Value newDateTimeValue(uint8_t type, const uint8_t* p, size_t n, int scale)
{
    DateTime2Value v;
    size_t at = 0;
    if (type != DateN) {
        const size_t tb = timeBytes(scale);
        if (n < tb)
            throw ProtocolError("time value shorter than its scale");
        int64_t units = static_cast<int64_t>(littleEndian(p, tb));
        for (int i = scale; i < 7; ++i)
            units *= 10;
        if (units >= date_time::TimeUnitsPerDay)
            throw ProtocolError("time of day beyond 24 hours");
        v.time = units;
        at = tb;
    }
    if (type != TimeN) {
        if (n < at + 3)
            throw ProtocolError("date value truncated");
        v.days = static_cast<int32_t>(int64_t(littleEndian(p + at, 3)) - DaysFrom0001To1900);
        at += 3;
    }
    if (type == DateTimeOffsetN) {
        if (n < at + 2)
            throw ProtocolError("datetimeoffset value truncated");
        const auto offset = static_cast<int16_t>(signedInteger(p + at, 2));
        DateTime2Value local = v;
        local.offsetMinutes = static_cast<int16_t>(-offset);
        v = date_time::toUtc(local); // UTC + offset: the local time
        v.offsetMinutes = offset;
    }
    return v;
}

std::string readPlp(WireReader& r, bool& isNull)
{
    const uint64_t total = r.u64le();
    isNull = total == PlpNull;
    std::string out;
    if (isNull)
        return out;
    for (;;) {
        const uint32_t chunk = r.u32le();
        if (chunk == 0)
            return out;
        const uint8_t* p = r.bytes(chunk);
        out.append(reinterpret_cast<const char*>(p), chunk);
    }
}

[[noreturn]] void unsupported(uint8_t type)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", type);
    throw ValueRejected(50000, std::string("The sandbox does not take parameters of data type ") +
                                   hex + ".");
}

} // namespace

TypedValue readTypedValue(WireReader& r, uint32_t tdsVersion)
{
    TypedValue out;
    const uint8_t type = r.u8();
    out.wireType = type;
    const auto fixed = [&](SqlType sqlType, size_t n, auto decode) {
        out.type = column(sqlType);
        out.value = decode(r.bytes(n), n);
    };
    switch (type) {
    case NullType:
        out.type = column(SqlType::Int);
        return out;
    case Int1:
    case Int2:
    case Int4:
    case Int8: {
        const size_t n = type == Int1 ? 1 : type == Int2 ? 2 : type == Int4 ? 4 : 8;
        fixed(integerType(n), n, integerValue);
        return out;
    }
    case Bit:
        fixed(SqlType::Bit, 1, [](const uint8_t* p, size_t) { return Value{int64_t{p[0] != 0}}; });
        return out;
    case Flt4:
        fixed(SqlType::Real, 4, floatValue);
        return out;
    case Flt8:
        fixed(SqlType::Float, 8, floatValue);
        return out;
    case Money:
        out.type = column(SqlType::Money, 0, 19, 4);
        out.value = moneyValue(r.bytes(8), 8);
        return out;
    case Money4:
        out.type = column(SqlType::SmallMoney, 0, 10, 4);
        out.value = moneyValue(r.bytes(4), 4);
        return out;
    case DateTime: {
        const uint8_t* p = r.bytes(8);
        out.type = column(SqlType::DateTime);
        out.value = dateTimeValue(static_cast<int32_t>(signedInteger(p, 4)),
                                  static_cast<uint32_t>(littleEndian(p + 4, 4)));
        return out;
    }
    case DateTim4: {
        const uint8_t* p = r.bytes(4);
        out.type = column(SqlType::SmallDateTime);
        out.value = dateTimeValue(static_cast<int32_t>(littleEndian(p, 2)),
                                  static_cast<uint32_t>(littleEndian(p + 2, 2)) * 60 * 300);
        return out;
    }
    case Guid:
    case IntN:
    case BitN:
    case FltN:
    case MoneyN:
    case DateTimN:
    case Decimal:
    case Numeric:
    case DecimalN:
    case NumericN: {
        r.u8(); // the declared length; the value carries its own
        int precision = 0, scale = 0;
        if (type == Decimal || type == Numeric || type == DecimalN || type == NumericN) {
            precision = r.u8();
            scale = r.u8();
            if (precision < 1 || precision > 38 || scale > precision) {
                char text[96];
                std::snprintf(text, sizeof text,
                              "Data type 0x%02X has an invalid precision or scale.", type);
                throw ValueRejected(8016, text);
            }
        }
        const size_t n = r.u8();
        const uint8_t* p = r.bytes(n);
        switch (type) {
        case Guid:
            out.type = column(SqlType::UniqueIdentifier);
            if (n == 16)
                out.value = std::string(reinterpret_cast<const char*>(p), 16);
            else if (n != 0)
                throw ProtocolError("uniqueidentifier of a length other than 16");
            break;
        case IntN:
            if (n != 0 && n != 1 && n != 2 && n != 4 && n != 8)
                throw ProtocolError("integer of an odd length");
            out.type = column(integerType(n == 0 ? 4 : n));
            if (n != 0)
                out.value = integerValue(p, n);
            break;
        case BitN:
            out.type = column(SqlType::Bit);
            if (n != 0)
                out.value = int64_t{p[0] != 0};
            break;
        case FltN:
            if (n != 0 && n != 4 && n != 8)
                throw ProtocolError("float of an odd length");
            out.type = column(n == 4 ? SqlType::Real : SqlType::Float);
            if (n != 0)
                out.value = floatValue(p, n);
            break;
        case MoneyN:
            if (n != 0 && n != 4 && n != 8)
                throw ProtocolError("money of an odd length");
            out.type =
                column(n == 4 ? SqlType::SmallMoney : SqlType::Money, 0, n == 4 ? 10 : 19, 4);
            if (n != 0)
                out.value = moneyValue(p, n);
            break;
        case DateTimN:
            if (n != 0 && n != 4 && n != 8)
                throw ProtocolError("datetime of an odd length");
            out.type = column(n == 4 ? SqlType::SmallDateTime : SqlType::DateTime);
            if (n == 8)
                out.value = dateTimeValue(static_cast<int32_t>(signedInteger(p, 4)),
                                          static_cast<uint32_t>(littleEndian(p + 4, 4)));
            else if (n == 4)
                out.value = dateTimeValue(static_cast<int32_t>(littleEndian(p, 2)),
                                          static_cast<uint32_t>(littleEndian(p + 2, 2)) * 60 * 300);
            break;
        default: // decimal and numeric
            out.type = column(SqlType::Decimal, 0, precision, scale);
            if (n == 1 || n > 17)
                throw ProtocolError("decimal of an odd length");
            if (n != 0)
                out.value = decimalValue(p, n);
            break;
        }
        return out;
    }
    case DateN:
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN: {
        const int scale = type == DateN ? 0 : r.u8();
        if (scale > 7)
            throw ProtocolError("time scale above 7");
        const size_t n = r.u8();
        out.type = column(newDateTimeType(type), 0, 0, type == DateN ? 0 : scale);
        if (n != 0)
            out.value = newDateTimeValue(type, r.bytes(n), n, scale);
        return out;
    }
    case BigVarBinary:
    case BigBinary:
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
    case Text:
    case NText:
    case Image: {
        const bool longLength = type == Text || type == NText || type == Image;
        const uint32_t maxLength = longLength ? r.u32le() : r.u16le();
        uint8_t collation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};
        const bool binary = type == BigVarBinary || type == BigBinary || type == Image;
        if (!binary)
            std::memcpy(collation, r.bytes(5), 5);
        const bool plp = !longLength && maxLength == UShortMax;
        if (plp && !atLeast72(tdsVersion))
            throw ProtocolError("a max type before TDS 7.2");
        bool isNull = false;
        std::string bytes;
        if (plp) {
            bytes = readPlp(r, isNull);
        } else if (longLength) {
            const uint32_t n = r.u32le();
            isNull = n == 0xFFFFFFFF;
            if (!isNull)
                bytes.assign(reinterpret_cast<const char*>(r.bytes(n)), n);
        } else {
            const uint16_t n = r.u16le();
            isNull = n == UShortMax;
            if (!isNull)
                bytes.assign(reinterpret_cast<const char*>(r.bytes(n)), n);
        }
        const bool unicode = type == NVarChar || type == NChar || type == NText;
        const int declared = plp || longLength ? -1 : int(unicode ? maxLength / 2 : maxLength);
        out.type = column(binary ? SqlType::VarBinary : SqlType::NVarChar, declared);
        if (isNull)
            return out;
        if (binary)
            out.value = std::move(bytes);
        else if (unicode)
            out.value = ucs2leToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        else
            out.value = decodeCodePage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                       codePageOfCollation(collation));
        return out;
    }
    default:
        unsupported(type);
    }
}

} // namespace sandbox::tds
