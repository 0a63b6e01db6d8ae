#pragma once
// Encoders for the server->client tokens this server sends (MS-TDS 2.2.7).

#include "engine/api/engine_api.h"
#include "protocol/wire_writer.h"

#include <string>
#include <vector>

namespace sandbox::tds {

enum TokenType : uint8_t
{
    TokenColMetadata = 0x81,
    TokenError = 0xAA,
    TokenInfo = 0xAB,
    TokenReturnValue = 0xAC,
    TokenLoginAck = 0xAD,
    TokenReturnStatus = 0x79,
    TokenRow = 0xD1,
    TokenEnvChange = 0xE3,
    TokenDone = 0xFD,
    TokenDoneProc = 0xFE,
    TokenDoneInProc = 0xFF,
};

// Chinese_PRC_CI_AS, what SERVERPROPERTY('Collation') reports, sent in the login collation
// ENVCHANGE and with every NVARCHAR column: LCID 0x0804 (so clients read code page 936), the
// flags IgnoreCase | IgnoreKana | IgnoreWidth (0xD0: accent-sensitive), version 0, SortId 0
// (a Windows collation). MS-TDS 2.2.5.1.2.
inline constexpr uint8_t Collation[5] = {0x04, 0x08, 0xD0, 0x00, 0x00};

void writeEnvChangeText(WireWriter& w, uint8_t type, const std::string& newValue,
                        const std::string& oldValue);
void writeEnvChangeCollation(WireWriter& w);
// ENVCHANGE 18: the session was reset (RESETCONNECTION); no values.
void writeEnvChangeResetAck(WireWriter& w);
// The writers below take the session's TDS version: before 7.2 a message's line number and the
// user type are USHORTs, DONE's row count is a LONG, and the max types go out as ntext/image.

// INFO for severity <= 10 (sent as class 0, as SQL Server does), ERROR otherwise.
void writeMessage(WireWriter& w, const Message& m, const std::string& serverName,
                  uint32_t tdsVersion);
void writeLoginAck(WireWriter& w, uint32_t tdsVersion);
void writeDone(WireWriter& w, uint8_t token, uint16_t status, uint16_t curCmd, uint64_t rowCount,
               uint32_t tdsVersion);
void writeColMetadata(WireWriter& w, const std::vector<Column>& columns, uint32_t tdsVersion);
void writeRow(WireWriter& w, const std::vector<Column>& columns, const std::vector<Value>& values,
              uint32_t tdsVersion);
// A procedure's return status (RETURNSTATUS, a LONG).
void writeReturnStatus(WireWriter& w, int32_t status);
// An output parameter's value (RETURNVALUE, status 0x01): ordinal is its position in the call.
void writeReturnValue(WireWriter& w, uint16_t ordinal, const std::string& name,
                      const Column& column, const Value& value, uint32_t tdsVersion);

} // namespace sandbox::tds
