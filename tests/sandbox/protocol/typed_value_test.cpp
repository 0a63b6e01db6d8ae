// RPC parameter values byte by byte: each wire type the sandbox takes, decoded to the engine's
// types, and the ones it refuses.
#include "protocol/typed_value.h"

#include <gtest/gtest.h>

using namespace sandbox;

namespace {

std::string describe(const Value& v)
{
    if (std::holds_alternative<std::monostate>(v))
        return "NULL";
    if (const auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v))
        return std::to_string(*d);
    if (const auto* s = std::get_if<std::string>(&v))
        return "'" + *s + "'";
    if (const auto* d = std::get_if<DecimalValue>(&v)) {
        __extension__ typedef unsigned __int128 Bits;
        Bits m = d->unscaled < 0 ? Bits(0) - Bits(d->unscaled) : Bits(d->unscaled);
        std::string digits;
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
            m /= 10;
        } while (m != 0);
        return (d->unscaled < 0 ? "-" : "") + digits;
    }
    if (const auto* t = std::get_if<DateTime2Value>(&v))
        return std::to_string(t->days) + "d" + std::to_string(t->time) + "u" +
               (t->offsetMinutes ? std::to_string(t->offsetMinutes) + "m" : "");
    const auto& dt = std::get<DateTimeValue>(v);
    return std::to_string(dt.days) + "d" + std::to_string(dt.ticks) + "t";
}

std::vector<uint8_t> joined(std::initializer_list<uint8_t> head, const std::vector<uint8_t>& middle,
                            std::initializer_list<uint8_t> tail)
{
    std::vector<uint8_t> out(head.size() + middle.size() + tail.size());
    auto at = std::copy(head.begin(), head.end(), out.begin());
    at = std::copy(middle.begin(), middle.end(), at);
    std::copy(tail.begin(), tail.end(), at);
    return out;
}

} // namespace

TEST(TypedValue, DecodesEveryTypeTheSandboxTakes)
{
    const std::vector<uint8_t> latin = {0x09, 0x04, 0xD0, 0x00, 0x34};
    const std::vector<uint8_t> chinese = {0x04, 0x08, 0xD0, 0x00, 0x00};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t version;
        SqlType type;
        std::string value;
    } cases[] = {
        {"INT4", {0x38, 0xFE, 0xFF, 0xFF, 0xFF}, 0x74000004, SqlType::Int, "-2"},
        {"INTN(1) is unsigned", {0x26, 1, 1, 0xC8}, 0x74000004, SqlType::TinyInt, "200"},
        {"INTN(8)",
         {0x26, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0x80},
         0x74000004,
         SqlType::BigInt,
         std::to_string(INT64_MIN)},
        {"INTN NULL", {0x26, 4, 0}, 0x74000004, SqlType::Int, "NULL"},
        {"BITN", {0x68, 1, 1, 5}, 0x74000004, SqlType::Bit, "1"},
        {"FLTN(8)",
         {0x6D, 8, 8, 0, 0, 0, 0, 0, 0, 0x04, 0x40},
         0x74000004,
         SqlType::Float,
         "2.500000"},
        {"DECIMALN -12.34",
         {0x6A, 5, 9, 2, 5, 0, 0xD2, 0x04, 0, 0},
         0x74000004,
         SqlType::Decimal,
         "-1234"},
        {"NUMERICN(38) of 38 nines",
         {0x6C, 17,   38,   0,    17,   1,    0xFF, 0xFF, 0xFF, 0xFF, 0x3F,
          0x22, 0x8A, 0x09, 0x7A, 0xC4, 0x86, 0x5A, 0xA8, 0x4C, 0x3B, 0x4B},
         0x74000004,
         SqlType::Decimal,
         "99999999999999999999999999999999999999"},
        {"MONEYN 1.5",
         {0x6E, 8, 8, 0, 0, 0, 0, 0x98, 0x3A, 0, 0},
         0x74000004,
         SqlType::Money,
         "15000"},
        {"MONEY4 -1", {0x7A, 0xF0, 0xD8, 0xFF, 0xFF}, 0x74000004, SqlType::SmallMoney, "-10000"},
        {"DATETIM4 1900-01-02 00:01",
         {0x3A, 1, 0, 1, 0},
         0x74000004,
         SqlType::SmallDateTime,
         "1d18000t"},
        {"DATETIMN",
         {0x6F, 8, 8, 1, 0, 0, 0, 0x2C, 0x01, 0, 0},
         0x74000004,
         SqlType::DateTime,
         "1d300t"},
        {"DATETIME2N(3) 1900-01-02 00:00:01.000",
         {0x2A, 3, 7, 0xE8, 0x03, 0, 0, 0x5C, 0x95, 0x0A},
         0x74000004,
         SqlType::DateTime2,
         "1d10000000u"},
        {"DATEN 1900-01-01", {0x28, 3, 0x5B, 0x95, 0x0A}, 0x74000004, SqlType::Date, "0d0u"},
        {"TIMEN(7) 100 ns", {0x29, 7, 5, 1, 0, 0, 0, 0}, 0x74000004, SqlType::Time, "0d1u"},
        {"DATETIMEOFFSETN(0) 1900-01-01 23:00 UTC at +02:00",
         {0x2B, 0, 8, 0x70, 0x43, 0x01, 0x5B, 0x95, 0x0A, 0x78, 0x00},
         0x74000004,
         SqlType::DateTimeOffset,
         "1d36000000000u120m"},
        {"NVARCHAR", joined({0xE7, 0x10, 0x00}, latin, {4, 0, 0x26, 0x8D, 0x57, 0x59}), 0x74000004,
         SqlType::NVarChar, "'账套'"},
        {"NVARCHAR NULL", joined({0xE7, 0x10, 0x00}, latin, {0xFF, 0xFF}), 0x74000004,
         SqlType::NVarChar, "NULL"},
        {"BIGVARCHAR in code page 936", joined({0xA7, 0x10, 0x00}, chinese, {2, 0, 0xD5, 0xCB}),
         0x74000004, SqlType::NVarChar, "'账'"},
        {"BIGVARCHAR in code page 1252", joined({0xA7, 0x10, 0x00}, latin, {2, 0, 0x80, 0xE9}),
         0x74000004, SqlType::NVarChar, "'€é'"},
        {"NVARCHAR(max) in chunks",
         joined({0xE7, 0xFF, 0xFF}, latin,
                {4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 2, 0, 0, 0, 'b', 0, 0, 0, 0, 0}),
         0x74000004, SqlType::NVarChar, "'ab'"},
        {"NTEXT", joined({0x63, 0, 0, 0, 0}, latin, {2, 0, 0, 0, 'z', 0}), 0x71000001,
         SqlType::NVarChar, "'z'"},
        {"BIGVARBINARY",
         {0xA5, 0x10, 0x00, 2, 0, 0xAB, 0xCD},
         0x74000004,
         SqlType::VarBinary,
         "'\xAB\xCD'"},
    };
    for (const Case& k : cases) {
        tds::WireReader r(k.bytes);
        const tds::TypedValue v = tds::readTypedValue(r, k.version);
        EXPECT_EQ(v.type.type, k.type) << k.name;
        EXPECT_EQ(describe(v.value), k.value) << k.name;
        EXPECT_TRUE(r.atEnd()) << k.name << ": every byte read";
    }
}

TEST(TypedValue, RefusesWhatItCannotTakeAndWhatIsMalformed)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t version;
        bool rejected; // true: ValueRejected (answered), false: ProtocolError (disconnect)
    } cases[] = {
        {"xml", {0xF1, 0}, 0x74000004, true},
        {"sql_variant", {0x62, 0, 0, 0, 0}, 0x74000004, true},
        {"decimal beyond 38 digits",
         {0x6C, 17, 38, 0, 17, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x4C},
         0x74000004,
         true},
        {"decimal with a scale above its precision",
         {0x6C, 5, 2, 3, 5, 1, 1, 0, 0, 0},
         0x74000004,
         true},
        {"decimal of precision 39", {0x6C, 5, 39, 0, 5, 1, 1, 0, 0, 0}, 0x74000004, true},
        {"value past the end", {0x26, 4, 4, 1, 2}, 0x74000004, false},
        {"integer of length 3", {0x26, 4, 3, 1, 2, 3}, 0x74000004, false},
        {"a max type before 7.2",
         {0xE7, 0xFF, 0xFF, 9, 4, 0xD0, 0, 0x34, 0, 0, 0, 0, 0, 0, 0, 0},
         0x71000001,
         false},
    };
    for (const Case& k : cases) {
        tds::WireReader r(k.bytes);
        if (k.rejected)
            EXPECT_THROW(tds::readTypedValue(r, k.version), tds::ValueRejected) << k.name;
        else
            EXPECT_THROW(tds::readTypedValue(r, k.version), tds::ProtocolError) << k.name;
    }
}
