#include "protocol/tokens.h"

#include "engine/api/server_version.h"
#include "protocol/column_encoding.h"
#include "protocol/tds_version.h"
#include "protocol/ucs2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace sandbox::tds {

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
    Column nullable = column;
    nullable.nullable = true;
    writeTypeInfo(w, nullable, tdsVersion);
    writeValue(w, nullable, value, tdsVersion, false);
}

} // namespace sandbox::tds
