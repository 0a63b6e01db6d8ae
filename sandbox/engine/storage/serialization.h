#pragma once
// The sandbox's own file formats.
//
// Data file (.mdf): the line "CORVANE-SANDBOX-DB\n", the line "2\n" (format version), then a
// snapshot of the whole database (name, id, dates, state, family GUID, files, schemas, options,
// tables with columns, indexes and rows) in a little-endian, length-prefixed binary form, then
// the change records later batches appended: "CHG1", u32 length, u64 FNV-1a of the payload, and
// the payload (the settings, the tables a batch changed in full, the ids of those it dropped).
// Reading stops at the first incomplete or damaged record. Files of format "1" (a snapshot with
// its options after the tables, no records) still read. Log file (.ldf): the line
// "CORVANE-SANDBOX-LOG\n", "1\n", then database name, family GUID and logical name. It carries no
// data: the data file alone restores the database.

#include "engine/storage/database.h"
#include "engine/storage/file_io.h"

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox::storage {

inline constexpr std::string_view dataFileMagic = "CORVANE-SANDBOX-DB\n";
inline constexpr std::string_view logFileMagic = "CORVANE-SANDBOX-LOG\n";

// Thrown when bytes are not in the expected format (wrong magic, truncated, unknown version).
struct FormatError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class ByteWriter;

// cleanShutdown: recorded in the file (Database::cleanShutdown when read back).
std::string serializeDatabase(const Database& database, bool cleanShutdown = false);
// The same bytes into `out` (a streaming or counting writer, below).
void writeDatabase(ByteWriter& out, const Database& database, bool cleanShutdown = false);
// How many bytes serializeDatabase would give, without making them.
uint64_t serializedSize(const Database& database, bool cleanShutdown = false);
Database deserializeDatabase(std::string_view bytes); // throws FormatError
// Checks that `bytes` is a whole database as serializeDatabase writes it, without keeping its
// rows; throws FormatError.
void checkDatabase(std::string_view bytes);

// A data file as read: the database with its change records applied, how many bytes the
// snapshot takes and how many up to the end of the last complete record.
struct DataFileContents
{
    Database database;
    uint64_t snapshotBytes = 0;
    uint64_t validBytes = 0;
};
DataFileContents readDataFile(std::string_view bytes); // throws FormatError
// What INSERT, UPDATE and DELETE did to a table's rows, in order: a change record carries these
// instead of the whole table. Positions are those in the rows at the time of the change (a
// delete's ascending, before it).
struct RowChange
{
    enum class Kind : uint8_t
    {
        Insert = 'I', // rows appended
        Update = 'U', // rows[positions[i]] = rows[i]
        Delete = 'D', // the rows at positions removed
    };
    Kind kind = Kind::Insert;
    std::vector<uint64_t> positions;
    std::vector<Row> rows;
};
using RowChanges = std::map<int, std::vector<RowChange>>; // by table object id

// One change record: the database's settings, the tables `tableIds` names, each in full when
// the database still has it, as removed otherwise, and the row changes of other tables.
// Records "CHG2" (with row changes) are written; "CHG1" (tables in full only) still read.
std::string serializeChangeRecord(const Database& database, const std::vector<int>& tableIds,
                                  const RowChanges& rowChanges = {}, bool cleanShutdown = false);

struct LogFileHeader
{
    std::string databaseName;
    std::array<uint8_t, 16> familyGuid{};
    std::string logicalName;
};
std::string serializeLogFile(const LogFileHeader& header);
LogFileHeader deserializeLogFile(std::string_view bytes); // throws FormatError

bool looksLikeDataFile(std::string_view bytes);
bool looksLikeLogFile(std::string_view bytes);

// Little-endian, length-prefixed building blocks, shared with other sandbox file formats
// (backup files, the instance catalog).
//
// A writer keeps its bytes (bytes(), take()), hands them to a sink in pieces of about
// `chunkBytes` (spill() after each row, flush() at the end), or only counts them (counting()).
class ByteWriter
{
public:
    using Sink = std::function<void(std::string_view)>;
    ByteWriter() = default;
    explicit ByteWriter(Sink sink, size_t chunkBytes = 4 << 20);
    static ByteWriter counting();

    void u8(uint8_t v)
    {
        if (m_countOnly)
            ++m_counted;
        else
            m_bytes.push_back(static_cast<char>(v));
    }
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void f64(double v);
    void str(std::string_view s); // u32 length + bytes
    void raw(std::string_view s)
    {
        if (m_countOnly)
            m_counted += s.size();
        else
            m_bytes.append(s);
    }
    void value(const Value& v);
    void date(DateTimeValue d); // days, then ticks
    // Hands what is held to the sink once it reaches the chunk size.
    void spill()
    {
        if (m_sink && m_bytes.size() >= m_chunkBytes)
            flush();
    }
    void flush(); // hands everything held to the sink
    // Every byte written so far, handed on or not.
    uint64_t size() const { return m_countOnly ? m_counted : m_handedOn + m_bytes.size(); }
    const std::string& bytes() const { return m_bytes; }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
    Sink m_sink;
    size_t m_chunkBytes = 0;
    uint64_t m_handedOn = 0;
    bool m_countOnly = false;
    uint64_t m_counted = 0;
};

class ByteReader
{
public:
    explicit ByteReader(std::string_view bytes) : m_bytes(bytes) {}
    uint8_t u8();
    uint32_t u32();
    uint64_t u64();
    int64_t i64() { return static_cast<int64_t>(u64()); }
    double f64();
    std::string str();
    std::string_view raw(size_t n);
    Value value();
    DateTimeValue date();
    void skipValue(); // a value's bytes, checked and not kept
    bool atEnd() const { return m_pos == m_bytes.size(); }
    size_t position() const { return m_pos; }

private:
    void need(size_t n) const; // throws FormatError
    std::string_view m_bytes;
    size_t m_pos = 0;
};

} // namespace sandbox::storage
