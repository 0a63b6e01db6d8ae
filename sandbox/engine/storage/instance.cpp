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
constexpr std::string_view catalogMagic = "CORVANE-SANDBOX-CATALOG\n1\n";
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
        const std::string bytes =
            serializeGrowing(db, 0, [&] { return serializeDatabase(db, clean); });
        writeFileAtomically(data->physicalPath, bytes);
        m_fileStates[db.databaseId] = {bytes.size(), bytes.size()};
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

std::unique_ptr<Instance> Instance::open(const fs::path& dataDir)
{
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir))
        throw std::runtime_error("cannot use data directory " + dataDir.string());
    std::unique_ptr<Instance> instance(new Instance(normalised(dataDir)));
    fs::create_directories(instance->backupDir(), ec);
    if (fs::exists(instance->catalogPath()))
        instance->loadCatalog();
    else
        instance->createSystemDatabases();
    // Instances made before msdb kept its history get the tables on their next start.
    if (Database* msdb = instance->findById(4);
        msdb && msdb->state == DatabaseState::Online && ensureHistoryTables(*msdb))
        instance->writeDataAndLog(*msdb);
    return instance;
}

fs::path Instance::catalogPath() const
{
    return m_dataDir / "instance.catalog";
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
        m_databases[id] = std::move(owned);
    }
    saveCatalog();
}

void Instance::loadCatalog()
{
    const std::string bytes = readFile(catalogPath());
    ByteReader r(bytes);
    if (r.raw(catalogMagic.size()) != catalogMagic)
        throw std::runtime_error("not an instance catalog: " + catalogPath().string());
    for (uint32_t n = r.u32(); n > 0; --n) {
        const int id = static_cast<int>(r.u32());
        const std::string name = r.str();
        const fs::path dataPath = r.str();
        const fs::path logPath = r.str();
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
        m_databases[id] = std::make_unique<Database>(std::move(db));
    }
}

void Instance::saveCatalog()
{
    ByteWriter w;
    w.raw(catalogMagic);
    w.u32(static_cast<uint32_t>(m_databases.size()));
    for (const auto& [id, db] : m_databases) {
        w.u32(static_cast<uint32_t>(id));
        w.str(db->name);
        const auto* data = db->dataFile();
        const auto* log = db->logFile();
        w.str(data ? data->physicalPath.string() : std::string());
        w.str(log ? log->physicalPath.string() : std::string());
    }
    writeFileAtomically(catalogPath(), w.bytes());
}

void Instance::saveAll()
{
    for (const auto& [id, db] : m_databases)
        if (db->state != DatabaseState::RecoveryPending)
            writeDataAndLog(*db, true);
    m_dirty.clear();
    saveCatalog();
}

Database* Instance::find(const std::string& name)
{
    for (auto& [id, db] : m_databases)
        if (text::equalsIgnoreCase(db->name, name))
            return db.get();
    return nullptr;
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

int Instance::nextDatabaseId() const
{
    int id = 5;
    while (m_databases.count(id))
        ++id;
    return id;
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
        if (fs::exists(data) || fs::exists(log))
            return true;
        for (const auto& [id, db] : m_databases)
            for (const auto& file : db->files)
                if (normalised(file.physicalPath) == data || normalised(file.physicalPath) == log)
                    return true;
        return false;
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
    const int id = owned->databaseId;
    m_databases[id] = std::move(owned);
    saveCatalog();
    return *m_databases[id];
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
    *it->second = std::move(database);
    saveCatalog();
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
    m_databases.erase(it);
    m_dirty.erase(databaseId);
    m_fileStates.erase(databaseId);
    saveCatalog();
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
        const std::string record = serializeGrowing(
            db, file.validBytes, [&] { return serializeChangeRecord(db, tables); });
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
    const auto wanted = normalised(path);
    for (auto& [id, db] : m_databases)
        for (const auto& file : db->files)
            if (normalised(file.physicalPath) == wanted)
                return db.get();
    return nullptr;
}

} // namespace sandbox::storage
