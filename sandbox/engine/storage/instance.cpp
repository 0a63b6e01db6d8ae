#include "engine/storage/instance.h"
#include "engine/storage/msdb_history.h"

#include "engine/storage/file_size.h"
#include "engine/storage/serialization.h"
#include "engine/util/text.h"

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace sandbox::storage {

namespace {
constexpr size_t maxBaseNameBytes = 150;

fs::path normalised(const fs::path& path)
{
    std::error_code ec;
    auto p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path.lexically_normal() : p;
}

std::string sanitised(const std::string& name)
{
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool safe = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        out.push_back(safe ? c : '_');
    }
    return out;
}

// Change records may grow to the snapshot's size (and at least this much) before the next
// change rewrites the file as one snapshot: the bytes written stay linear in the work done.
constexpr uint64_t minimumRecordBytes = 1 << 20;
} // namespace

// A data file written while its database is offline or the instance shuts down records a
// clean shutdown: attach can rebuild a missing log only for such a file.
namespace {
// Serializes with `serialize` and grows the data file until it holds what the file on disk will
// then hold (`before` bytes already there and these); serializes again when that changed the
// size, which is written with the rest (a fixed-width field: the length stays).
template <class Serialize>
std::string serializeGrowing(Database& db, uint64_t before, Serialize serialize)
{
    std::string bytes = serialize();
    for (auto& file : db.files) {
        if (file.isLog)
            continue;
        const int64_t old = file.sizePages;
        growToHold(file, usedDataPages(before + bytes.size()));
        if (file.sizePages != old)
            bytes = serialize();
        break;
    }
    return bytes;
}
} // namespace

void Instance::writeDataAndLog(Database& db, bool closing)
{
    if (const auto* data = db.dataFile()) {
        const bool clean = closing || db.state == DatabaseState::Offline;
        // Sized first (the file's size is written with the rest), then streamed in chunks.
        for (auto& file : db.files) {
            if (!file.isLog) {
                growToHold(file, usedDataPages(serializedSize(db, clean)));
                break;
            }
        }
        FileWriter out(data->physicalPath);
        ByteWriter w([&](std::string_view chunk) { out.write(chunk); });
        writeDatabase(w, db, clean);
        w.flush();
        out.commit();
        m_fileStates[db.databaseId] = {w.size(), w.size()};
    }
    for (const auto& file : db.files) {
        if (!file.isLog)
            continue;
        LogFileHeader header;
        header.databaseName = db.name;
        header.familyGuid = db.familyGuid;
        header.logicalName = file.logicalName;
        writeFileAtomically(file.physicalPath, serializeLogFile(header));
    }
}

Instance::Instance(fs::path dataDir)
    : m_catalog(dataDir / "instance.catalog"), m_dataDir(std::move(dataDir))
{
}

std::unique_ptr<Instance> Instance::open(const fs::path& dataDir)
{
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir))
        throw std::runtime_error("cannot use data directory " + dataDir.string());
    std::unique_ptr<Instance> instance(new Instance(normalised(dataDir)));
    fs::create_directories(instance->backupDir(), ec);
    if (fs::exists(instance->m_catalog.path()))
        instance->loadCatalog();
    else
        instance->createSystemDatabases();
    // Instances made before msdb kept its history get the tables on their next start.
    if (Database* msdb = instance->findById(4);
        msdb && msdb->state == DatabaseState::Online && ensureHistoryTables(*msdb))
        instance->writeDataAndLog(*msdb);
    return instance;
}

std::optional<std::string> Instance::loginNamed(const std::string& name) const
{
    if (equalsIgnoreCase(name, "sa"))
        return std::string("sa");
    for (const std::string& login : m_logins)
        if (equalsIgnoreCase(login, name))
            return login;
    return std::nullopt;
}

void Instance::createSystemDatabases()
{
    const std::pair<int, const char*> systemDatabases[] = {
        {1, "master"}, {2, "tempdb"}, {3, "model"}, {4, "msdb"}};
    for (const auto& [id, name] : systemDatabases) {
        Database db = makeEmptyDatabase(name);
        db.databaseId = id;
        // As SQL Server installs them: master, tempdb and msdb SIMPLE, model FULL.
        db.recoveryModel = id == 3 ? RecoveryModel::Full : RecoveryModel::Simple;
        db.guestCanConnect = id != 3;
        if (id == 4)
            ensureHistoryTables(db);
        const std::string base = id == 2 ? "tempdb" : name;
        db.files.push_back(
            {1, false,
             id == 2 ? "tempdev" : (id == 1 ? "master" : (id == 3 ? "modeldev" : "MSDBData")),
             m_dataDir / (base + ".mdf")});
        db.files.push_back(
            {2, true,
             id == 2 ? "templog" : (id == 1 ? "mastlog" : (id == 3 ? "modellog" : "MSDBLog")),
             m_dataDir / (base + (id == 1 ? "log.ldf" : "_log.ldf"))});
        auto owned = std::make_unique<Database>(std::move(db));
        writeDataAndLog(*owned);
        adopt(std::move(owned));
    }
    rewriteCatalog();
}

void Instance::loadCatalog()
{
    for (const auto& [id, entry] : m_catalog.load()) {
        const std::string& name = entry.name;
        const fs::path& dataPath = entry.dataPath;
        const fs::path& logPath = entry.logPath;
        Database db;
        try {
            DataFileContents contents = readDataFile(readFile(dataPath));
            db = std::move(contents.database);
            m_fileStates[id] = {contents.snapshotBytes, contents.validBytes};
            // Files written before sizes were kept start from what they hold.
            for (auto& file : db.files)
                if (!file.isLog)
                    growToHold(file, usedDataPages(contents.validBytes));
        } catch (const std::exception&) {
            // Like a server whose data file went missing: the database is listed but unusable.
            db = makeEmptyDatabase(name);
            db.state = DatabaseState::RecoveryPending;
            db.files.push_back({1, false, name, dataPath});
            if (!logPath.empty())
                db.files.push_back({2, true, name + "_log", logPath});
        }
        db.databaseId = id;
        db.name = name;
        if (id == 2) {
            db.tables.clear();
            m_fileStates.erase(id); // its next write is a whole snapshot
        }
        adopt(std::make_unique<Database>(std::move(db)));
    }
}

namespace {
CatalogEntry entryOf(const Database& db)
{
    const auto* data = db.dataFile();
    const auto* log = db.logFile();
    return {db.databaseId, db.name, data ? data->physicalPath : fs::path(),
            log ? log->physicalPath : fs::path()};
}
} // namespace

void Instance::rewriteCatalog()
{
    std::map<int, CatalogEntry> entries;
    for (const auto& [id, db] : m_databases)
        entries[id] = entryOf(*db);
    m_catalog.rewrite(entries);
}

void Instance::listInCatalog(const Database& db)
{
    if (m_catalog.worthCompacting(m_databases.size()))
        rewriteCatalog(); // the records of databases long gone are dropped
    else
        m_catalog.list(entryOf(db));
}

void Instance::index(const Database& db)
{
    m_byName[text::foldKey(db.name)] = db.databaseId;
    for (const auto& file : db.files)
        m_byPath[normalised(file.physicalPath).string()] = db.databaseId;
}

void Instance::unindex(int databaseId)
{
    const auto it = m_databases.find(databaseId);
    if (it == m_databases.end())
        return;
    if (const auto named = m_byName.find(text::foldKey(it->second->name));
        named != m_byName.end() && named->second == databaseId)
        m_byName.erase(named);
    for (const auto& file : it->second->files)
        if (const auto owned = m_byPath.find(normalised(file.physicalPath).string());
            owned != m_byPath.end() && owned->second == databaseId)
            m_byPath.erase(owned);
}

Database& Instance::adopt(std::unique_ptr<Database> db)
{
    const int id = db->databaseId;
    forget(id);
    index(*db);
    Database& adopted = *db;
    m_databases[id] = std::move(db);
    while (m_databases.count(m_lowestFreeId))
        ++m_lowestFreeId;
    return adopted;
}

void Instance::forget(int databaseId)
{
    const auto it = m_databases.find(databaseId);
    if (it == m_databases.end())
        return;
    unindex(databaseId);
    m_databases.erase(it);
    if (databaseId >= 5)
        m_lowestFreeId = std::min(m_lowestFreeId, databaseId);
}

void Instance::saveAll()
{
    for (const auto& [id, db] : m_databases)
        if (db->state != DatabaseState::RecoveryPending)
            writeDataAndLog(*db, true);
    m_dirty.clear();
    rewriteCatalog();
}

Database* Instance::find(const std::string& name)
{
    const auto it = m_byName.find(text::foldKey(name));
    return it == m_byName.end() ? nullptr : findById(it->second);
}

Database* Instance::findById(int databaseId)
{
    const auto it = m_databases.find(databaseId);
    return it == m_databases.end() ? nullptr : it->second.get();
}

std::vector<Database*> Instance::databases()
{
    std::vector<Database*> out;
    for (auto& [id, db] : m_databases)
        out.push_back(db.get());
    return out;
}

fs::path Instance::safeBaseName(const std::string& name, int databaseId) const
{
    std::string base = sanitised(name);
    bool needsId = base.empty() || base != name;
    if (base.size() > maxBaseNameBytes) {
        size_t cut = maxBaseNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut);
        needsId = true;
    }
    const auto taken = [&](const std::string& candidate) {
        const fs::path data = m_dataDir / (candidate + ".mdf");
        const fs::path log = m_dataDir / (candidate + "_log.ldf");
        // The data directory is canonical and these names are plain: they are their own
        // normalised form.
        return fs::exists(data) || fs::exists(log) || m_byPath.count(data.string()) ||
               m_byPath.count(log.string());
    };
    // Names that had to be changed get the id, so two different names never share files.
    if (needsId || taken(base))
        base += (base.empty() ? "db" : "_") + std::to_string(databaseId);
    int suffix = 2;
    std::string candidate = base;
    while (taken(candidate))
        candidate = base + "_" + std::to_string(suffix++);
    return candidate;
}

fs::path Instance::defaultDataPath(const std::string& name, int databaseId) const
{
    return m_dataDir / (safeBaseName(name, databaseId).string() + ".mdf");
}

fs::path Instance::defaultLogPath(const std::string& name, int databaseId) const
{
    return m_dataDir / (safeBaseName(name, databaseId).string() + "_log.ldf");
}

Database& Instance::add(Database database)
{
    if (database.databaseId == 0)
        database.databaseId = nextDatabaseId();
    for (auto& file : database.files)
        file.physicalPath = fs::absolute(file.physicalPath); // kept as given, like SQL Server
    auto owned = std::make_unique<Database>(std::move(database));
    writeDataAndLog(*owned);
    Database& added = adopt(std::move(owned));
    listInCatalog(added);
    return added;
}

Database& Instance::replace(int databaseId, Database database)
{
    auto it = m_databases.find(databaseId);
    if (it == m_databases.end())
        throw std::logic_error("replace: unknown database id");
    database.databaseId = databaseId;
    for (auto& file : database.files)
        file.physicalPath = fs::absolute(file.physicalPath); // kept as given, like SQL Server
    writeDataAndLog(database);
    for (const auto& old : it->second->files) {
        bool kept = false;
        for (const auto& file : database.files)
            kept = kept || normalised(file.physicalPath) == normalised(old.physicalPath);
        if (!kept) {
            std::error_code ec;
            fs::remove(old.physicalPath, ec);
        }
    }
    unindex(databaseId);
    *it->second = std::move(database);
    index(*it->second);
    listInCatalog(*it->second);
    return *it->second;
}

void Instance::remove(int databaseId, bool deleteFiles)
{
    auto it = m_databases.find(databaseId);
    if (it == m_databases.end())
        return;
    if (deleteFiles) {
        for (const auto& file : it->second->files) {
            std::error_code ec;
            fs::remove(file.physicalPath, ec);
        }
    }
    forget(databaseId);
    m_dirty.erase(databaseId);
    m_fileStates.erase(databaseId);
    m_catalog.unlist(databaseId);
}

void Instance::markChanged(const Database& database, bool logged)
{
    // Under FULL and BULK_LOGGED a logged change leaves a tail of the log to back up.
    if (auto it = m_databases.find(database.databaseId);
        logged && it != m_databases.end() && it->second->recoveryModel != RecoveryModel::Simple)
        it->second->logTailPending = true;
}

void Instance::save(const Database& database, bool logged)
{
    m_dirty[database.databaseId].whole = true;
    markChanged(database, logged);
}

void Instance::saveTable(const Database& database, int objectId, bool logged)
{
    m_dirty[database.databaseId].tables.insert(objectId);
    markChanged(database, logged);
}

void Instance::rowsInserted(const Database& database, const Table& table, size_t first)
{
    RowChange change;
    change.kind = RowChange::Kind::Insert;
    change.rows.assign(table.rows.begin() + static_cast<std::ptrdiff_t>(first), table.rows.end());
    m_dirty[database.databaseId].rows[table.objectId].push_back(std::move(change));
    markChanged(database, true);
}

void Instance::rowsUpdated(const Database& database, const Table& table,
                           std::vector<uint64_t> positions)
{
    RowChange change;
    change.kind = RowChange::Kind::Update;
    for (uint64_t position : positions)
        change.rows.push_back(table.rows[position]);
    change.positions = std::move(positions);
    m_dirty[database.databaseId].rows[table.objectId].push_back(std::move(change));
    markChanged(database, true);
}

void Instance::rowsDeleted(const Database& database, const Table& table,
                           std::vector<uint64_t> positions)
{
    RowChange change;
    change.kind = RowChange::Kind::Delete;
    change.positions = std::move(positions);
    m_dirty[database.databaseId].rows[table.objectId].push_back(std::move(change));
    markChanged(database, true);
}

void Instance::saveSettings(const Database& database, bool logged)
{
    m_dirty[database.databaseId];
    markChanged(database, logged);
}

void Instance::flushDirty()
{
    for (const auto& [id, change] : m_dirty) {
        auto it = m_databases.find(id);
        if (it == m_databases.end())
            continue;
        Database& db = *it->second;
        const auto state = m_fileStates.find(id);
        const auto* data = db.dataFile();
        if (change.whole || state == m_fileStates.end() || !data ||
            db.state == DatabaseState::Offline) {
            writeDataAndLog(db);
            continue;
        }
        FileState& file = state->second;
        const std::vector<int> tables(change.tables.begin(), change.tables.end());
        RowChanges rows;
        for (const auto& [table, changes] : change.rows)
            if (!change.tables.count(table))
                rows.emplace(table, changes);
        const std::string record = serializeGrowing(
            db, file.validBytes, [&] { return serializeChangeRecord(db, tables, rows); });
        const uint64_t recordBytes = file.validBytes - file.snapshotBytes + record.size();
        if (recordBytes > std::max(file.snapshotBytes, minimumRecordBytes)) {
            writeDataAndLog(db); // compaction
            continue;
        }
        appendToFile(data->physicalPath, file.validBytes, record);
        file.validBytes += record.size();
    }
    m_dirty.clear();
}

Database* Instance::ownerOfPath(const fs::path& path)
{
    const auto it = m_byPath.find(normalised(path).string());
    return it == m_byPath.end() ? nullptr : findById(it->second);
}

} // namespace sandbox::storage
