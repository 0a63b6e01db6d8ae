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

#include <filesystem>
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

// cleanShutdown: recorded in the file (Database::cleanShutdown when read back).
std::string serializeDatabase(const Database& database, bool cleanShutdown = false);
Database deserializeDatabase(std::string_view bytes); // throws FormatError

// A data file as read: the database with its change records applied, how many bytes the
// snapshot takes and how many up to the end of the last complete record.
struct DataFileContents
{
    Database database;
    uint64_t snapshotBytes = 0;
    uint64_t validBytes = 0;
};
DataFileContents readDataFile(std::string_view bytes); // throws FormatError
// One change record: the database's settings and the tables `tableIds` names, each in full when
// the database still has it, as removed otherwise.
std::string serializeChangeRecord(const Database& database, const std::vector<int>& tableIds,
                                  bool cleanShutdown = false);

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

// FNV-1a, 64 bits: the checksum of change records and of backup streams.
uint64_t fnv1a(std::string_view bytes);

// Whole-file I/O. writeFileAtomically writes a temporary file beside `path`, fsyncs it, renames
// it over `path` and fsyncs the directory. Both throw std::system_error with the OS error code.
std::string readFile(const std::filesystem::path& path);
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// Cuts the file to validBytes when it is longer (what a crash left), appends `bytes` there and
// fdatasyncs it.
void appendToFile(const std::filesystem::path& path, uint64_t validBytes, std::string_view bytes);

// Little-endian, length-prefixed building blocks, shared with other sandbox file formats
// (backup files, the instance catalog).
class ByteWriter
{
public:
    void u8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void u32(uint32_t v);
    void u64(uint64_t v);
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void f64(double v);
    void str(std::string_view s); // u32 length + bytes
    void raw(std::string_view s) { m_bytes.append(s); }
    void value(const Value& v);
    const std::string& bytes() const { return m_bytes; }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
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
    bool atEnd() const { return m_pos == m_bytes.size(); }
    size_t position() const { return m_pos; }

private:
    void need(size_t n) const; // throws FormatError
    std::string_view m_bytes;
    size_t m_pos = 0;
};

} // namespace sandbox::storage
