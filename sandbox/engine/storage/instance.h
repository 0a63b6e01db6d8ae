#pragma once
// The instance: all databases of one data directory, their files on disk and the instance
// catalog "<data>/instance.catalog" that lists them.
//
// Locking: one mutex (mutex()) guards every Database and the catalog. The engine holds it while
// a statement runs; code that waits (progress steps of a backup, delays) releases it and must look
// its database up again afterwards, because another session may have dropped it meanwhile.
// Database pointers stay valid until that database is dropped or replaced.
//
// Persistence: a modifying statement marks what it changed (saveTable(), saveSettings(), or
// save() for the whole database); when the batch ends the engine calls flushDirty(), which
// appends one change record per changed database to its data file (the settings and the changed
// tables in full, fdatasync'd) or, after save() and once the records outgrow the snapshot,
// writes the whole database anew (temp file + fsync + rename). A crash at any point leaves each
// database as its last completed batch left it; saveAll() at shutdown writes snapshots.

#include "engine/storage/catalog_file.h"
#include "engine/storage/database.h"
#include "engine/storage/serialization.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace sandbox::storage {

class Instance
{
public:
    // Opens `dataDir` (created if missing). A new directory gets master, tempdb, model and msdb;
    // an existing one is loaded from its catalog and data files. tempdb starts empty each time.
    // Throws std::runtime_error when the directory or a listed data file cannot be used.
    static std::unique_ptr<Instance> open(const std::filesystem::path& dataDir);

    std::mutex& mutex() { return m_mutex; }
    const std::filesystem::path& dataDir() const { return m_dataDir; }
    // The default backup folder (SERVERPROPERTY('InstanceDefaultBackupPath')): where BACKUP and
    // RESTORE look for a device given as a relative path. Created with the instance.
    std::filesystem::path backupDir() const { return m_dataDir / "Backup"; }

    // Lookups (case-insensitive names). nullptr when absent.
    Database* find(const std::string& name);
    Database* findById(int databaseId);
    // All databases ordered by database_id.
    std::vector<Database*> databases();

    // Where CREATE DATABASE puts files when no path is given: "<data>/<safe name>.mdf" and
    // "<data>/<safe name>_log.ldf", where unsafe characters become '_' and names that are too
    // long, or whose files are already taken, get the database id as a suffix.
    std::filesystem::path defaultDataPath(const std::string& name, int databaseId) const;
    std::filesystem::path defaultLogPath(const std::string& name, int databaseId) const;
    int nextDatabaseId() const { return m_lowestFreeId; } // lowest free id >= 5

    // Registers `database` (its name, files and contents as given; its id is assigned when 0),
    // writes its data and log files and the catalog. Used by CREATE DATABASE, attach and restore.
    // The caller has checked the name is free and the paths are usable.
    // Throws std::system_error when a file cannot be written (nothing is registered then).
    Database& add(Database database);

    // Replaces the contents of an existing database (same id), e.g. RESTORE ... WITH REPLACE,
    // and writes its files. Old files that are no longer used are removed.
    Database& replace(int databaseId, Database database);

    // Removes the database from the catalog; deletes its files when deleteFiles (DROP DATABASE),
    // keeps them otherwise (detach).
    void remove(int databaseId, bool deleteFiles);

    // Marks the database changed; flushDirty() writes its data and log files. A logged change
    // (all but BACKUP LOG's own bookkeeping) leaves a tail of the log not backed up.
    void save(const Database& database, bool logged = true);
    // Only the table with this object id changed (created, altered, rows, or dropped).
    void saveTable(const Database& database, int objectId, bool logged = true);
    // Only these rows of the table changed (INSERT, UPDATE, DELETE): the change record carries
    // them alone, so its size follows the rows changed, not the table. Inserted: the rows from
    // `first` on were appended; updated: the rows at these positions; deleted: the rows at
    // these ascending positions are about to be removed.
    void rowsInserted(const Database& database, const Table& table, size_t first);
    void rowsUpdated(const Database& database, const Table& table, std::vector<uint64_t> positions);
    void rowsDeleted(const Database& database, const Table& table, std::vector<uint64_t> positions);
    // Only the database's own settings or schemas changed.
    void saveSettings(const Database& database, bool logged = true);
    // Writes every database changed since the last flush (the engine calls it after each batch).
    void flushDirty();
    // Writes every database; used at shutdown.
    void saveAll();

    // The database one of whose files is at `path` (compared after normalisation), or nullptr.
    // Looked up in a set of every database's normalised paths, kept as databases come and go.
    Database* ownerOfPath(const std::filesystem::path& path);

    // The server's logins (sa always among them), for CREATE USER.
    void setLogins(std::vector<std::string> logins) { m_logins = std::move(logins); }
    // The login's name as the server spells it (the collation's comparison); nullopt if none.
    std::optional<std::string> loginNamed(const std::string& name) const;

private:
    struct Change
    {
        bool whole = false;
        std::set<int> tables; // in full
        RowChanges rows;      // of tables not in `tables`
    };
    // A data file as last written: its snapshot's length and where its last complete record ends.
    struct FileState
    {
        uint64_t snapshotBytes = 0;
        uint64_t validBytes = 0;
    };
    void markChanged(const Database& database, bool logged);
    void writeDataAndLog(Database& db, bool closing = false); // grows the data file as needed

    std::map<int, Change> m_dirty;
    std::map<int, FileState> m_fileStates;
    explicit Instance(std::filesystem::path dataDir);
    void createSystemDatabases();
    void loadCatalog();
    void listInCatalog(const Database& db); // appends its entry
    void rewriteCatalog();
    std::filesystem::path safeBaseName(const std::string& name, int databaseId) const;
    // The name and path indexes and the lowest free id follow m_databases through these.
    Database& adopt(std::unique_ptr<Database> db);
    void forget(int databaseId);
    void index(const Database& db);
    void unindex(int databaseId);

    CatalogFile m_catalog;
    std::unordered_map<std::string, int> m_byName; // text::foldKey(name) -> id
    std::unordered_map<std::string, int> m_byPath; // normalised file path -> id
    int m_lowestFreeId = 5;

    std::mutex m_mutex;
    std::filesystem::path m_dataDir;
    std::map<int, std::unique_ptr<Database>> m_databases;
    std::vector<std::string> m_logins;
};

} // namespace sandbox::storage
