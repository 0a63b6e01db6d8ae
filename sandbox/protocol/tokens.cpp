#include "protocol/tokens.h"

#include "engine/api/server_version.h"
#include "protocol/tds_version.h"
#include "protocol/ucs2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace sandbox::tds {
namespace {

constexpr uint8_t IntNType = 0x26;
constexpr uint8_t GuidType = 0x24;
constexpr uint8_t BitNType = 0x68;
constexpr uint8_t DecimalNType = 0x6A;
constexpr uint8_t FltNType = 0x6D;
constexpr uint8_t DateTimNType = 0x6F;
constexpr uint8_t BigVarBinaryType = 0xA5;
constexpr uint8_t NVarCharType = 0xE7;
constexpr uint8_t NTextType = 0x63;
constexpr uint8_t ImageType = 0x22;
// A text pointer and timestamp for ntext/image values in rows; clients only test it for NULL.
constexpr uint8_t TextPointer[16] = {'c', 'o', 'r', 'v', 'a', 'n', 'e', '-',
                                     's', 'a', 'n', 'd', 'b', 'o', 'x', '!'};

constexpr uint16_t PlpMaxLength = 0xFFFF;
constexpr uint64_t PlpNull = 0xFFFFFFFFFFFFFFFFull;
constexpr size_t PlpChunk = 8000;

int intWidth(SqlType t)
{
    switch (t) {
    case SqlType::TinyInt:
        return 1;
    case SqlType::SmallInt:
        return 2;
    case SqlType::Int:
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

// Byte limit of a variable-length column, or 0 for a max (PLP) column.
size_t variableByteLimit(const Column& c)
{
    if (c.type == SqlType::NVarChar) {
        if (c.maxLength < 0 || c.maxLength > 4000)
            return 0;
        return c.maxLength == 0 ? 8000 : size_t(c.maxLength) * 2;
    }
    if (c.maxLength < 0 || c.maxLength > 8000)
        return 0;
    return c.maxLength == 0 ? 8000 : size_t(c.maxLength);
}

std::optional<int64_t> asInteger(const Value& v)
{
    if (const auto* i = std::get_if<int64_t>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        if (std::isfinite(*d) && std::fabs(*d) < 9.2e18)
            return static_cast<int64_t>(*d);
    }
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

// Before 7.2 there are no max types: nvarchar(max) goes out as ntext, varbinary(max) as image.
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
    switch (c.type) {
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt:
        w.u8(IntNType);
        w.u8(static_cast<uint8_t>(intWidth(c.type)));
        break;
    case SqlType::Bit:
        w.u8(BitNType);
        w.u8(1);
        break;
    case SqlType::Real:
        w.u8(FltNType);
        w.u8(4);
        break;
    case SqlType::Float:
        w.u8(FltNType);
        w.u8(8);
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
        const size_t limit = variableByteLimit(c);
        w.u8(NVarCharType);
        w.u16le(limit == 0 ? PlpMaxLength : static_cast<uint16_t>(limit));
        w.bytes(Collation, sizeof Collation);
        break;
    }
    case SqlType::DateTime:
        w.u8(DateTimNType);
        w.u8(8);
        break;
    case SqlType::UniqueIdentifier:
        w.u8(GuidType);
        w.u8(16);
        break;
    case SqlType::VarBinary: {
        const size_t limit = variableByteLimit(c);
        w.u8(BigVarBinaryType);
        w.u16le(limit == 0 ? PlpMaxLength : static_cast<uint16_t>(limit));
        break;
    }
    }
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

void writeValue(WireWriter& w, const Column& c, const Value& v, uint32_t tdsVersion, bool inRow)
{
    if (asLegacyLob(c, tdsVersion)) {
        writeLegacyLob(w, c, v, inRow);
        return;
    }
    const bool isNull = std::holds_alternative<std::monostate>(v);
    switch (c.type) {
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::Bit: {
        const auto i = isNull ? std::nullopt : asInteger(v);
        if (!i) {
            w.u8(0);
            break;
        }
        const int width = c.type == SqlType::Bit ? 1 : intWidth(c.type);
        const uint64_t bits =
            c.type == SqlType::Bit ? (*i != 0 ? 1 : 0) : static_cast<uint64_t>(*i);
        w.u8(static_cast<uint8_t>(width));
        for (int k = 0; k < width; ++k)
            w.u8(static_cast<uint8_t>(bits >> (8 * k)));
        break;
    }
    case SqlType::Real:
    case SqlType::Float: {
        const auto d = isNull ? std::nullopt : asDouble(v);
        if (!d) {
            w.u8(0);
        } else if (c.type == SqlType::Real) {
            const float f = static_cast<float>(*d);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            w.u8(4);
            w.u32le(bits);
        } else {
            uint64_t bits;
            std::memcpy(&bits, &*d, sizeof bits);
            w.u8(8);
            w.u64le(bits);
        }
        break;
    }
    case SqlType::Decimal: {
        const auto i = isNull ? std::nullopt : asInteger(v);
        if (!i) {
            w.u8(0);
            break;
        }
        const int width = decimalWidth(decimalPrecision(c));
        const uint64_t magnitude =
            *i < 0 ? ~static_cast<uint64_t>(*i) + 1 : static_cast<uint64_t>(*i);
        w.u8(static_cast<uint8_t>(width));
        w.u8(*i < 0 ? 0 : 1);
        for (int k = 0; k < width - 1; ++k)
            w.u8(k < 8 ? static_cast<uint8_t>(magnitude >> (8 * k)) : 0);
        break;
    }
    case SqlType::NVarChar: {
        if (isNull) {
            writeVariable(w, c, nullptr);
            break;
        }
        const std::string bytes = textBytes(asText(v), variableByteLimit(c));
        writeVariable(w, c, &bytes);
        break;
    }
    case SqlType::DateTime: {
        const auto* dt = std::get_if<DateTimeValue>(&v);
        if (!dt) {
            w.u8(0);
            break;
        }
        w.u8(8);
        w.u32le(static_cast<uint32_t>(dt->days));
        w.u32le(dt->ticks);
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
        writeVariable(w, c, s);
        break;
    }
    }
}

} // namespace

void writeEnvChangeText(WireWriter& w, uint8_t type, const std::string& newValue,
                        const std::string& oldValue)
{
    w.u8(TokenEnvChange);
    const size_t lengthAt = w.size();
    w.u16le(0);
    w.u8(type);
    w.bVarchar(newValue);
    w.bVarchar(oldValue);
    w.patchU16le(lengthAt, static_cast<uint16_t>(w.size() - lengthAt - 2));
}

void writeEnvChangeCollation(WireWriter& w)
{
    w.u8(TokenEnvChange);
    w.u16le(1 + 1 + sizeof Collation + 1);
    w.u8(7);
    w.u8(sizeof Collation);
    w.bytes(Collation, sizeof Collation);
    w.u8(0);
}

void writeEnvChangeResetAck(WireWriter& w)
{
    w.u8(TokenEnvChange);
    w.u16le(3);
    w.u8(18);
    w.u8(0);
    w.u8(0);
}

void writeMessage(WireWriter& w, const Message& m, const std::string& serverName,
                  uint32_t tdsVersion)
{
    const bool info = m.severity <= 10;
    w.u8(info ? TokenInfo : TokenError);
    const size_t lengthAt = w.size();
    w.u16le(0);
    w.u32le(static_cast<uint32_t>(m.number));
    w.u8(m.state);
    w.u8(m.severity == 10 ? 0 : m.severity);
    w.usVarchar(m.text, 30000);
    w.bVarchar(serverName);
    w.bVarchar(m.procedure);
    if (atLeast72(tdsVersion))
        w.u32le(static_cast<uint32_t>(m.line));
    else
        w.u16le(static_cast<uint16_t>(m.line));
    w.patchU16le(lengthAt, static_cast<uint16_t>(w.size() - lengthAt - 2));
}

void writeLoginAck(WireWriter& w, uint32_t tdsVersion)
{
    const std::string progName = "Microsoft SQL Server";
    w.u8(TokenLoginAck);
    w.u16le(static_cast<uint16_t>(1 + 4 + 1 + progName.size() * 2 + 4));
    w.u8(1); // interface: T-SQL
    w.u32be(tdsVersion);
    w.bVarchar(progName);
    w.bytes(server_version::VersionBytes, sizeof server_version::VersionBytes);
}

void writeDone(WireWriter& w, uint8_t token, uint16_t status, uint16_t curCmd, uint64_t rowCount,
               uint32_t tdsVersion)
{
    w.u8(token);
    w.u16le(status);
    w.u16le(curCmd);
    if (atLeast72(tdsVersion))
        w.u64le(rowCount);
    else
        w.u32le(static_cast<uint32_t>(std::min<uint64_t>(rowCount, 0xFFFFFFFF)));
}

void writeColMetadata(WireWriter& w, const std::vector<Column>& columns, uint32_t tdsVersion)
{
    w.u8(TokenColMetadata);
    w.u16le(static_cast<uint16_t>(columns.size()));
    for (const Column& c : columns) {
        if (atLeast72(tdsVersion))
            w.u32le(0); // user type
        else
            w.u16le(0);
        w.u16le(c.nullable ? 0x0001 : 0x0000);
        writeTypeInfo(w, c, tdsVersion);
        if (asLegacyLob(c, tdsVersion))
            w.u16le(0); // the table name (US_VARCHAR before 7.2): none
        w.bVarchar(c.name);
    }
}

void writeRow(WireWriter& w, const std::vector<Column>& columns, const std::vector<Value>& values,
              uint32_t tdsVersion)
{
    w.u8(TokenRow);
    for (size_t i = 0; i < columns.size(); ++i)
        writeValue(w, columns[i], i < values.size() ? values[i] : Value{}, tdsVersion, true);
}

} // namespace sandbox::tds

namespace sandbox::tds {

void writeReturnStatus(WireWriter& w, int32_t status)
{
    w.u8(TokenReturnStatus);
    w.u32le(static_cast<uint32_t>(status));
}

void writeReturnValue(WireWriter& w, uint16_t ordinal, const std::string& name,
                      const Column& column, const Value& value, uint32_t tdsVersion)
{
    constexpr uint8_t StatusOutputParameter = 0x01;
    w.u8(TokenReturnValue);
    w.u16le(ordinal);
    w.bVarchar(name);
    w.u8(StatusOutputParameter);
    if (atLeast72(tdsVersion))
        w.u32le(0); // user type
    else
        w.u16le(0);
    w.u16le(0x0001); // nullable
    writeTypeInfo(w, column, tdsVersion);
    writeValue(w, column, value, tdsVersion, false);
}

} // namespace sandbox::tds
