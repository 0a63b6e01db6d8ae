#pragma once
// The boundary between the wire protocol (sandbox/protocol, sandbox/server) and the SQL engine
// (sandbox/engine). The protocol side turns UCS-2 into UTF-8 and hands whole batches to the
// engine; the engine answers through a ResultSink, which the protocol side encodes as TDS tokens.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sandbox {

enum class SqlType
{
    TinyInt,
    SmallInt,
    Int,
    BigInt,
    Bit,
    Real,     // 4-byte float
    Float,    // 8-byte float
    Decimal,  // precision/scale in Column; value: DecimalValue (or an int64 unscaled value)
    NVarChar, // char/varchar/nchar/nvarchar; Column::fixedLength and ansi say which
    DateTime,
    UniqueIdentifier, // value: 16 raw bytes in wire order
    VarBinary,        // binary/varbinary (Column::fixedLength); value: raw bytes
    // Appended: database files keep the numbers above.
    Money,          // value: int64 in ten-thousandths
    SmallMoney,     // the same, within +-214 748.3647
    SmallDateTime,  // value: DateTimeValue to the minute
    Date,           // value: DateTime2Value (time 0)
    Time,           // value: DateTime2Value (days 0); Column::scale = fractional digits
    DateTime2,      // value: DateTime2Value; Column::scale = fractional digits
    DateTimeOffset, // value: DateTime2Value, local time and its offset
    Variant,        // sql_variant: the value of its base type (int64 as int, text as nvarchar)
};

struct Column
{
    std::string name; // UTF-8
    SqlType type = SqlType::Int;
    int maxLength = 0; // characters for NVarChar (-1 = max), bytes for VarBinary
    int precision = 0; // Decimal
    int scale = 0;     // Decimal
    bool nullable = true;
    // char/nchar/binary: values padded to maxLength, sent as BIGCHAR/NCHAR/BIGBINARY.
    bool fixedLength = false;
    // char: single-byte text in the collation's code page (varchar is sent as nvarchar).
    bool ansi = false;
};

// Days since 1900-01-01 and 1/300 s ticks since midnight: the DATETIME wire form.
struct DateTimeValue
{
    int32_t days = 0;
    uint32_t ticks = 0;
};

// date, time, datetime2 and datetimeoffset: days since 1900-01-01 (negative back to 0001-01-01),
// 100 ns units since midnight, and (datetimeoffset) the offset from UTC in minutes.
struct DateTime2Value
{
    int32_t days = 0;
    int64_t time = 0;
    int16_t offsetMinutes = 0;
};

__extension__ typedef __int128 Int128;

// A decimal/numeric value: the unscaled digits (up to 38 of them); the scale is the column's.
struct DecimalValue
{
    Int128 unscaled = 0;
};

// NULL, integers (all integer types, Bit, money), floating point, text (UTF-8) or bytes
// (UniqueIdentifier, VarBinary), date-time, the newer date and time types, decimals. Decimal
// columns also accept an int64 unscaled value.
using Value = std::variant<std::monostate, int64_t, double, std::string, DateTimeValue,
                           DateTime2Value, DecimalValue>;

struct Message
{
    int32_t number = 0;
    uint8_t state = 1;
    uint8_t severity = 0; // <= 10 is sent as INFO, otherwise as ERROR
    std::string text;     // UTF-8
    std::string procedure;
    int32_t line = 1;
};

// DONE token status bits (MS-TDS).
enum DoneStatus : uint16_t
{
    DoneFinal = 0x0000,
    DoneMore = 0x0001,
    DoneError = 0x0002,
    DoneInTransaction = 0x0004,
    DoneCount = 0x0010,
    DoneAttention = 0x0020,
};

class ResultSink
{
public:
    virtual ~ResultSink() = default;
    virtual void message(const Message& m) = 0;
    virtual void beginResult(const std::vector<Column>& columns) = 0;
    virtual void row(const std::vector<Value>& values) = 0;
    // One DONE (or DONEINPROC when inProc) per statement. curCmd is the TDS command code (0xC1
    // SELECT, ...).
    virtual void done(uint16_t status, uint64_t rowCount, uint16_t curCmd = 0,
                      bool inProc = false) = 0;
    // The current database changed (USE, or the login's default database): the protocol sends
    // ENVCHANGE type 1. The engine calls it before its 5701 message.
    virtual void databaseChanged(const std::string& oldDatabase,
                                 const std::string& newDatabase) = 0;
    // SET LANGUAGE changed the session's language: the protocol sends ENVCHANGE type 2. The
    // engine calls it before its 5703 message.
    virtual void languageChanged(const std::string& /*oldLanguage*/,
                                 const std::string& /*newLanguage*/)
    {
    }
    // Sends what is buffered now, so a client sees progress messages while a statement runs.
    virtual void flush() = 0;
    // True once the client sent an attention; long statements poll it and stop.
    virtual bool cancelled() const = 0;
    // A procedure called inside the batch (EXEC sp_executesql) ended with this status: the
    // protocol sends RETURNSTATUS.
    virtual void returnStatus(int32_t /*status*/) {}
    // The statement that called it ends: DONEPROC in a batch (DONEINPROC inside a procedure).
    virtual void procedureDone(uint16_t status) { done(status, 0); }
};

// Thrown by the engine when a fault asks for the connection to be dropped mid-statement.
struct DropConnection
{
};

// The network connection under a session, as sys.dm_exec_connections shows it. Set by the
// server at login; sessions without a connection (the init script's, the engine tests') have none.
struct ConnectionFacts
{
    std::chrono::system_clock::time_point connectTime;
    uint32_t protocolVersion = 0; // the TDS version of LOGINACK (0x74000004 for 7.4)
    bool encrypted = false;       // TLS for the whole session, not only its login packet
    int packetSize = 4096;
    std::string clientAddress; // "127.0.0.1"
    int clientPort = 0;
    std::string localAddress;
    int localPort = 0;
};

struct SessionContext
{
    int spid = 0;
    std::string login;
    bool sysadmin = false;
    bool control = false; // the test-only control login that may run SANDBOX statements
    std::string database = "master";
    std::string app; // client application name from LOGIN7
    std::string host;
    std::optional<ConnectionFacts> connection;
    // What LOGIN7 asked for the session's SET options: fODBC (OptionFlags2 0x02) or fOLEDB
    // (TypeFlags 0x10) turns the ISO options on, as SQL Server does for those drivers; off for
    // DB-Library clients. In-process callers (the script runner) are treated as ODBC, as sqlcmd is.
    bool isoDefaults = true;
    std::string language; // LOGIN7's language; empty: the server's (us_english)
    // Closes this session's connection from another thread (set by the server; empty in
    // tests that drive the engine directly). Another session's ALTER DATABASE ... WITH
    // ROLLBACK IMMEDIATE ends a session this way.
    std::function<void()> endConnection;
};

struct BatchOutcome
{
    enum Kind
    {
        Ok,
        Error,
        Cancelled
    } kind = Ok;
    std::optional<int32_t> firstError; // first error number (severity > 10), if any
};

// One value of a parameterised batch (sp_executesql and the prepared-statement procedures).
// From the client: the type it was sent as and the value. Back from the engine: the declared
// type and the value at the end of the batch.
struct ParameterValue
{
    std::string name; // "@p" as sent, or empty: matched to the declarations by position
    Column type;
    Value value;
    bool output = false; // sent by reference: the client wants the value back
};

// A batch whose @names are bound to values, never spliced into its text.
struct ParameterisedBatch
{
    std::string procedure = "sp_executesql"; // for the messages
    std::string text;
    std::string declarations; // "@a int, @b nvarchar(20) OUTPUT"; empty: none
    std::vector<ParameterValue> values;
};

class FaultRegistry;

struct EngineOptions
{
    std::filesystem::path dataDir;
    std::string serverName = "SANDBOX";
    // The server's SQL logins, which CREATE USER maps users to (sa is always one).
    std::vector<std::string> logins;
    // The made-up time of maintenance statements (progress steps, index rebuilds). Off, they
    // run as fast as the work itself; their messages and SANDBOX DELAY faults stay.
    bool simulatedDelays = true;
};

class Engine
{
public:
    // Opens the instance directory, creating master/model/msdb/tempdb when new.
    // Throws std::runtime_error when the directory cannot be used.
    static std::unique_ptr<Engine> open(const EngineOptions& options, FaultRegistry& faults);
    virtual ~Engine() = default;

    // Parses the whole batch first (nothing runs when it fails to parse), then executes its
    // statements in order, answering through sink. Thread-safe: every connection calls it.
    virtual BatchOutcome executeBatch(SessionContext& session, const std::string& sqlUtf8,
                                      ResultSink& sink) = 0;

    // Runs batch.text like executeBatch with its declared parameters bound to batch.values
    // (converted to the declared types). outputs gets one entry per value: the declared type and
    // final value of those declared OUTPUT and sent as output, nullopt for the others.
    virtual BatchOutcome executeParameterised(SessionContext& session,
                                              const ParameterisedBatch& batch,
                                              std::vector<std::optional<ParameterValue>>& outputs,
                                              ResultSink& sink) = 0;

    // Called once a login succeeds, so the session is known (sys.dm_exec_sessions) before its
    // first batch.
    virtual void sessionOpened(const SessionContext& session) = 0;

    // Called when a session ends, so the engine forgets which database it was using and drops
    // its temporary tables.
    virtual void sessionClosed(int spid) = 0;

    // RESETCONNECTION: the session as its login left it (database, SET options, no temporary
    // tables); the transaction state is not the engine's to keep or drop.
    virtual void resetSession(SessionContext& session, const std::string& loginDatabase) = 0;

    // Writes everything to disk; called on SIGTERM/SIGINT before exit.
    virtual void flushAll() = 0;
};

} // namespace sandbox
