#pragma once
// A hand-rolled TDS client for hostile-input tests: it builds valid PRELOGIN, LOGIN7 and
// SQL batch messages on its own (not with the server's encoders) and can send anything.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

using Bytes = std::vector<uint8_t>;

class RawSocket
{
public:
    explicit RawSocket(int port); // connects to 127.0.0.1:port; throws on failure
    ~RawSocket();
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    // False when the peer already closed.
    bool send(const Bytes& bytes);
    // Reads what arrives within timeoutMs; nullopt when the peer closed (EOF or reset)
    // before anything arrived.
    std::optional<Bytes> receive(int timeoutMs);
    // Reads one whole server message (packets up to end-of-message); nullopt on close or timeout.
    std::optional<Bytes> receiveMessage(int timeoutMs);
    // True when the peer closes the connection within timeoutMs (pending data is discarded).
    bool closedByPeer(int timeoutMs);

private:
    int m_fd = -1;
    Bytes m_buffer;
};

Bytes tdsPacket(uint8_t type, uint8_t status, const Bytes& payload, uint16_t spid = 0);
// Splits payload into packets of at most packetSize bytes, the last with end-of-message.
Bytes tdsMessage(uint8_t type, const Bytes& payload, size_t packetSize = 4096);
Bytes preloginPayload(uint8_t encryption = 0x02);
// tdsVersion as LOGIN7 carries it (0x74000004 = 7.4, 0x71000001 = 7.1). optionFlags2 0x03 is
// fLanguage + fODBC, as ODBC drivers send it; 0x01 leaves fODBC off as DB-Library does.
Bytes login7Payload(const std::string& user, const std::string& password,
                    const std::string& database = "", const std::string& app = "raw-test",
                    uint32_t tdsVersion = 0x74000004, uint32_t packetSize = 4096,
                    uint8_t optionFlags2 = 0x03, const std::string& language = "us_english");
// With ALL_HEADERS (7.2 and later) or without (7.1).
Bytes sqlBatchPayload(const std::string& asciiSql, bool allHeaders = true);

// An RPC parameter of one of the types these tests send.
struct RawRpcParameter
{
    enum class Kind
    {
        Int,      // INTN(4)
        NVarChar, // NVARCHAR(4000), collation of the sandbox
        NText,    // NTEXT, as FreeTDS sends statement texts
        Decimal,  // DECIMALN(precision, scale), 17 bytes; the value in text ("-12.34")
    } kind = Kind::Int;
    std::string name; // empty: positional
    std::optional<int32_t> integer;
    std::optional<std::string> text; // ASCII
    int precision = 38;              // Decimal
    int scale = 0;
    bool output = false;
};
// One call: by name when name is not empty, else by well-known id.
Bytes rpcCall(const std::string& name, uint16_t id, const std::vector<RawRpcParameter>& params);
// The parameters the tests pass most: NVARCHAR text, and INTN(4) (NULL when no value).
RawRpcParameter rpcText(std::string value, std::string name = "");
RawRpcParameter rpcInteger(std::optional<int32_t> value, bool output = false,
                           std::string name = "");
// Calls joined by the batch separator 0x80, with ALL_HEADERS in front when allHeaders.
Bytes rpcPayload(const std::vector<Bytes>& calls, bool allHeaders = true);

// A column as COLMETADATA describes it.
struct RawColumnInfo
{
    uint8_t type = 0;   // the TDS type byte
    uint16_t flags = 0; // 0x0001: nullable
    size_t length = 0;  // the TYPE_INFO length (0 for the fixed-length types and DATEN)
    int precision = -1;
    int scale = -1; // decimal; time, datetime2, datetimeoffset
};

// The tokens of a server message, decoded for the types the sandbox sends. Values read as text:
// integers, bit and decimals as numbers, money with four decimals, character types as text
// (non-ASCII as '?'), varbinary as "<n> bytes", and the date and time types, binary and float as
// "0x" and their bytes in wire order; sql_variant as "<base type byte in hex>:<value>", an
// nvarchar base as "E7(<maximum length>):<text>".
struct RawToken
{
    uint8_t type = 0;
    uint16_t status = 0;                            // DONE, DONEPROC, DONEINPROC; ENVCHANGE type
    uint64_t rowCount = 0;                          // DONE*; RETURNSTATUS's value
    int32_t number = 0;                             // ERROR, INFO
    std::string text;                               // message text, RETURNVALUE's name
    std::vector<std::optional<std::string>> values; // ROW, RETURNVALUE (as text)
    uint16_t ordinal = 0;                           // RETURNVALUE
    std::vector<RawColumnInfo> columns;             // COLMETADATA; RETURNVALUE's type
};
// Decodes as a client of tdsVersion would (row counts, user types and line numbers are shorter
// before 7.2). complete is false when a token could not be decoded.
std::vector<RawToken> decodeTokens(const Bytes& message, uint32_t tdsVersion, bool& complete);
// The decoded tokens of one type, in order.
std::vector<const RawToken*> tokensOfType(const std::vector<RawToken>& tokens, uint8_t type);
// Offsets of the token types found while walking a server message; stops at an unknown token.
bool containsDoneWithStatus(const Bytes& message, uint16_t statusBits);
bool containsDoneProcWithStatus(const Bytes& message, uint16_t statusBits);
bool containsToken(const Bytes& message, uint8_t token);

} // namespace corvane::testing
