#pragma once
// The in-memory model of one database: schemas, tables (columns, indexes, rows) and its files.
// A Database is plain data: copy it to snapshot it, serialise it with storage/serialization.h.
// Everything here is guarded by Instance::mutex() while it belongs to a running instance.

#include "engine/api/engine_api.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sandbox::storage {

using Row = std::vector<Value>;

struct Identity
{
    int64_t seed = 1;
    int64_t increment = 1;
};

// One column of a user table. `column` is what the wire sees (type, length, precision, scale,
// nullability); the rest is what the declaration said.
struct ColumnDef
{
    Column column;
    std::string typeName;             // as declared, lower case: "int", "nvarchar", "decimal", ...
    bool fixedLength = false;         // char/nchar/binary: padded to maxLength
    std::optional<Identity> identity; // IDENTITY(seed, increment)
    std::optional<Value> defaultValue;
};

struct IndexDef
{
    std::string name;
    int indexId = 0; // 1 = clustered, 2.. = nonclustered (SQL Server's numbering)
    std::vector<std::string> columns;
    bool unique = false;
    bool clustered = false;
    bool primaryKey = false;
    bool uniqueConstraint = false; // UNIQUE constraint (2627) rather than a unique index (2601)
};

// The keys of a table's unique indexes as INSERT checks them, kept between statements so that
// an INSERT looks up its own rows only. Derived from the rows: a copy of the table starts
// without it, and exec/dml.cpp builds it anew when it no longer matches (another row count,
// other unique indexes or column types) or after UPDATE / DELETE.
struct UniqueKeyCache
{
    UniqueKeyCache() = default;
    UniqueKeyCache(const UniqueKeyCache&) {}
    UniqueKeyCache& operator=(const UniqueKeyCache&)
    {
        *this = UniqueKeyCache();
        return *this;
    }
    UniqueKeyCache(UniqueKeyCache&&) = default;
    UniqueKeyCache& operator=(UniqueKeyCache&&) = default;

    bool built = false;
    std::string signature; // the unique indexes and their columns' types it was built for
    size_t rows = 0;       // how many rows' keys it holds
    std::vector<std::unordered_set<std::string>> keys; // per unique index, in table order
};

struct Table
{
    int objectId = 0;
    int schemaId = 1; // dbo
    std::string name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
    std::vector<Row> rows;    // in insertion order
    int64_t identityNext = 0; // next identity value to hand out (valid when identitySeeded)
    bool identitySeeded = false;
    DateTimeValue createDate;
    DateTimeValue modifyDate;
    UniqueKeyCache uniqueKeys;

    // Index of the column named `name` (case-insensitive), or -1.
    int columnIndex(const std::string& name) const;
};

struct Schema
{
    int schemaId = 0;
    std::string name;
};

struct DatabaseUser
{
    std::string name;
    std::string login; // empty: WITHOUT LOGIN, which no login enters through
    int principalId = 5;
    bool canConnect = true; // CONNECT granted (REVOKE / DENY CONNECT take it away)
    std::string defaultSchema = "dbo";
};

enum class DatabaseState : uint8_t
{
    Online = 0,
    Restoring = 1,
    Recovering = 2,
    RecoveryPending = 3,
    Suspect = 4,
    Emergency = 5,
    Offline = 6,
};
const char* stateDescription(DatabaseState state); // "ONLINE", "RESTORING", ...

// sys.databases.user_access: who may enter the database.
enum class UserAccess : uint8_t
{
    Multi = 0,
    Single = 1,
    Restricted = 2,
};
const char* userAccessDescription(UserAccess access); // "MULTI_USER", ...

// sys.databases.recovery_model.
enum class RecoveryModel : uint8_t
{
    Full = 1,
    BulkLogged = 2,
    Simple = 3,
};
const char* recoveryModelDescription(RecoveryModel model); // "FULL", "BULK_LOGGED", "SIMPLE"

struct DatabaseFile
{
    int fileId = 1;                     // 1 = primary data file, 2 = log
    bool isLog = false;                 // sys.master_files type 1 / LOG, otherwise 0 / ROWS
    std::string logicalName;            // "<db>" and "<db>_log" unless given otherwise
    std::filesystem::path physicalPath; // absolute
    int64_t sizePages = 1024;           // allocated, in 8 KB pages (file_size.h)
};

// Tables and PRIMARY KEY / UNIQUE constraints by (schema, folded name), so that a lookup or a
// CREATE TABLE costs the same at 100 000 tables as at ten. Built from Database::tables on first
// use and kept by addTable / addIndex / removeTable; a change to `tables` made around them
// (a size that no longer matches, a stale position) rebuilds it.
class NameIndex
{
public:
    // Position in tables, or -1.
    int tablePosition(const std::vector<Table>& tables, int schemaId, const std::string& name);
    int positionOfId(const std::vector<Table>& tables, int objectId);
    bool constraintTaken(const std::vector<Table>& tables, int schemaId, const std::string& name);
    void added(const std::vector<Table>& tables); // the last table was appended
    void indexAdded(const Table& table, const IndexDef& index);
    void removing(const std::vector<Table>& tables, size_t position); // before the erase

private:
    static constexpr size_t npos = static_cast<size_t>(-1);
    static std::string key(int schemaId, const std::string& name);
    void ensure(const std::vector<Table>& tables);
    void rebuild(const std::vector<Table>& tables);
    void addConstraints(const Table& table);

    size_t m_builtFor = npos;                           // tables.size() when built
    std::unordered_map<std::string, size_t> m_tables;   // key -> position in tables
    std::unordered_map<std::string, int> m_constraints; // key -> owning table's object id
    std::unordered_map<int, size_t> m_ids;              // object id -> position in tables
};

struct Database
{
    int databaseId = 0;
    std::string name;
    DateTimeValue createDate;
    DatabaseState state = DatabaseState::Online;
    std::string collation = "Chinese_PRC_CI_AS";
    UserAccess userAccess = UserAccess::Multi;
    RecoveryModel recoveryModel = RecoveryModel::Full; // model's, which new databases take
    // The log chain: a full backup has been taken since the database was made or switched to
    // FULL / BULK_LOGGED (BACKUP LOG needs one, 4214), and whether changes were made since the
    // last backup of the log (a RESTORE over it without REPLACE would lose them, 3159).
    bool logChainStarted = false;
    bool logTailPending = false;
    // Read from a data file: it was written when the database went offline or its instance
    // shut down (never set while the database runs).
    bool cleanShutdown = false;
    // RESTORING because a restore over it did not finish (rather than WITH NORECOVERY): only a
    // whole restore brings it back, RESTORE ... WITH RECOVERY alone is 4333.
    bool restoreInterrupted = false;
    // Identifies the database across backups, restores and attaches (RESTORE's "different
    // database" check compares it). Random 16 bytes, set when the database is created.
    std::array<uint8_t, 16> familyGuid{};
    std::vector<DatabaseFile> files; // data file first, then the log file
    std::vector<Schema> schemas;     // dbo, guest, INFORMATION_SCHEMA, sys, then user schemas
    // Database users mapped to logins (CREATE USER). A login that is not sysadmin may enter
    // the database only through one of them, or as guest where guest is enabled.
    std::vector<DatabaseUser> users;
    // guest's CONNECT: kept in master, tempdb and msdb, revoked in model and so in new databases.
    bool guestCanConnect = false;
    std::vector<Table> tables;
    int nextObjectId = 245575913; // object ids handed out by CREATE TABLE / constraints
    int nextSchemaId = 5;

    Table* findTable(int schemaId, const std::string& name);             // collation's rules
    const Table* findTable(int schemaId, const std::string& name) const; // collation's rules
    // A PRIMARY KEY or UNIQUE constraint of that name in the schema.
    bool constraintNameTaken(int schemaId, const std::string& name) const;
    Table& addTable(Table table);                // appended; the names indexed
    void addIndex(Table& table, IndexDef index); // appended to table.indexes
    bool removeTable(int objectId);              // false when there is none
    const Table* tableById(int objectId) const;
    const Schema* findSchema(const std::string& name) const; // case-insensitive
    const Schema* findSchema(int schemaId) const;
    const DatabaseFile* dataFile() const; // the primary data file, or nullptr
    const DatabaseFile* logFile() const;  // the first log file, or nullptr
    bool isSystem() const { return databaseId >= 1 && databaseId <= 4; }
    DatabaseUser* findUser(const std::string& name); // collation's rules
    const DatabaseUser* findUser(const std::string& name) const;
    const DatabaseUser* userOfLogin(const std::string& login) const; // collation's rules
    // Whether a login may enter: sysadmin as dbo, else through its user or as guest, either
    // holding CONNECT.
    bool admits(const std::string& login, bool sysadmin) const;
    int nextPrincipalId() const; // above every user's, from 5

    mutable NameIndex names; // derived from tables; guarded like the rest
};

// A fresh database with the standard schemas and no tables (files left empty).
Database makeEmptyDatabase(const std::string& name);

// Case-insensitive comparison for ASCII letters, as the instance collation (CI) compares names.
bool equalsIgnoreCase(const std::string& a, const std::string& b);
// Now as a DATETIME value (UTC wall clock).
DateTimeValue currentDateTime();
// That moment as a DATETIME value (UTC wall clock).
DateTimeValue dateTimeAt(std::chrono::system_clock::time_point when);

} // namespace sandbox::storage
