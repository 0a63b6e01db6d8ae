#include "engine/storage/database.h"

#include "engine/util/text.h"

#include <chrono>
#include <random>
#include <utility>

namespace sandbox::storage {

int Table::columnIndex(const std::string& name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (text::equalsIgnoreCase(columns[i].column.name, name))
            return static_cast<int>(i);
    return -1;
}

const char* stateDescription(DatabaseState state)
{
    switch (state) {
    case DatabaseState::Online:
        return "ONLINE";
    case DatabaseState::Restoring:
        return "RESTORING";
    case DatabaseState::Recovering:
        return "RECOVERING";
    case DatabaseState::RecoveryPending:
        return "RECOVERY_PENDING";
    case DatabaseState::Suspect:
        return "SUSPECT";
    case DatabaseState::Emergency:
        return "EMERGENCY";
    case DatabaseState::Offline:
        return "OFFLINE";
    }
    return "ONLINE";
}

const char* userAccessDescription(UserAccess access)
{
    switch (access) {
    case UserAccess::Multi:
        return "MULTI_USER";
    case UserAccess::Single:
        return "SINGLE_USER";
    case UserAccess::Restricted:
        return "RESTRICTED_USER";
    }
    return "MULTI_USER";
}

const char* recoveryModelDescription(RecoveryModel model)
{
    switch (model) {
    case RecoveryModel::Full:
        return "FULL";
    case RecoveryModel::BulkLogged:
        return "BULK_LOGGED";
    case RecoveryModel::Simple:
        return "SIMPLE";
    }
    return "FULL";
}

std::string NameIndex::key(int schemaId, const std::string& name)
{
    return std::to_string(schemaId) + '.' + text::foldKey(name);
}

void NameIndex::ensure(const std::vector<Table>& tables)
{
    if (m_builtFor != tables.size())
        rebuild(tables);
}

void NameIndex::rebuild(const std::vector<Table>& tables)
{
    m_tables.clear();
    m_constraints.clear();
    m_ids.clear();
    m_tables.reserve(tables.size());
    m_ids.reserve(tables.size());
    for (size_t i = 0; i < tables.size(); ++i) {
        m_tables.emplace(key(tables[i].schemaId, tables[i].name), i);
        m_ids.emplace(tables[i].objectId, i);
        addConstraints(tables[i]);
    }
    m_builtFor = tables.size();
}

void NameIndex::addConstraints(const Table& table)
{
    for (const auto& ix : table.indexes)
        indexAdded(table, ix);
}

void NameIndex::indexAdded(const Table& table, const IndexDef& index)
{
    if (index.primaryKey || index.uniqueConstraint)
        m_constraints.emplace(key(table.schemaId, index.name), table.objectId);
}

void NameIndex::added(const std::vector<Table>& tables)
{
    if (m_builtFor + 1 != tables.size()) {
        rebuild(tables);
        return;
    }
    const size_t i = tables.size() - 1;
    m_tables.emplace(key(tables[i].schemaId, tables[i].name), i);
    m_ids.emplace(tables[i].objectId, i);
    addConstraints(tables[i]);
    m_builtFor = tables.size();
}

void NameIndex::removing(const std::vector<Table>& tables, size_t position)
{
    const Table& t = tables[position];
    m_tables.erase(key(t.schemaId, t.name));
    m_ids.erase(t.objectId);
    for (const auto& ix : t.indexes)
        if (const auto it = m_constraints.find(key(t.schemaId, ix.name));
            it != m_constraints.end() && it->second == t.objectId)
            m_constraints.erase(it);
    // The tables after it move down one place.
    for (auto& [k, pos] : m_tables)
        if (pos > position)
            --pos;
    for (auto& [id, pos] : m_ids)
        if (pos > position)
            --pos;
    m_builtFor = tables.size() - 1;
}

int NameIndex::tablePosition(const std::vector<Table>& tables, int schemaId,
                             const std::string& name)
{
    ensure(tables);
    const auto it = m_tables.find(key(schemaId, name));
    if (it == m_tables.end())
        return -1;
    const Table& t = tables[it->second];
    if (t.schemaId != schemaId || !text::equalsIgnoreCase(t.name, name)) {
        rebuild(tables); // changed behind the index's back
        const auto again = m_tables.find(key(schemaId, name));
        return again == m_tables.end() ? -1 : static_cast<int>(again->second);
    }
    return static_cast<int>(it->second);
}

int NameIndex::positionOfId(const std::vector<Table>& tables, int objectId)
{
    ensure(tables);
    const auto it = m_ids.find(objectId);
    if (it == m_ids.end())
        return -1;
    if (tables[it->second].objectId != objectId) {
        rebuild(tables);
        const auto again = m_ids.find(objectId);
        return again == m_ids.end() ? -1 : static_cast<int>(again->second);
    }
    return static_cast<int>(it->second);
}

bool NameIndex::constraintTaken(const std::vector<Table>& tables, int schemaId,
                                const std::string& name)
{
    ensure(tables);
    return m_constraints.count(key(schemaId, name)) > 0;
}

Table* Database::findTable(int schemaId, const std::string& tableName)
{
    const int i = names.tablePosition(tables, schemaId, tableName);
    return i < 0 ? nullptr : &tables[static_cast<size_t>(i)];
}

const Table* Database::findTable(int schemaId, const std::string& tableName) const
{
    return const_cast<Database*>(this)->findTable(schemaId, tableName);
}

bool Database::constraintNameTaken(int schemaId, const std::string& name) const
{
    return names.constraintTaken(tables, schemaId, name);
}

const Table* Database::tableById(int objectId) const
{
    const int i = names.positionOfId(tables, objectId);
    return i < 0 ? nullptr : &tables[static_cast<size_t>(i)];
}

Table& Database::addTable(Table table)
{
    tables.push_back(std::move(table));
    names.added(tables);
    return tables.back();
}

void Database::addIndex(Table& table, IndexDef index)
{
    table.indexes.push_back(std::move(index));
    names.indexAdded(table, table.indexes.back());
}

bool Database::removeTable(int objectId)
{
    const int i = names.positionOfId(tables, objectId);
    if (i < 0)
        return false;
    names.removing(tables, static_cast<size_t>(i));
    tables.erase(tables.begin() + i);
    return true;
}

const Schema* Database::findSchema(const std::string& schemaName) const
{
    for (const auto& schema : schemas)
        if (text::equalsIgnoreCase(schema.name, schemaName))
            return &schema;
    return nullptr;
}

const DatabaseUser* Database::findUser(const std::string& userName) const
{
    for (const auto& user : users)
        if (text::equalsIgnoreCase(user.name, userName))
            return &user;
    return nullptr;
}

DatabaseUser* Database::findUser(const std::string& userName)
{
    return const_cast<DatabaseUser*>(std::as_const(*this).findUser(userName));
}

const DatabaseUser* Database::userOfLogin(const std::string& login) const
{
    for (const auto& user : users)
        if (!user.login.empty() && text::equalsIgnoreCase(user.login, login))
            return &user;
    return nullptr;
}

bool Database::admits(const std::string& login, bool sysadmin) const
{
    if (sysadmin)
        return true;
    if (const DatabaseUser* user = userOfLogin(login))
        return user->canConnect;
    return guestCanConnect;
}

int Database::nextPrincipalId() const
{
    int next = 5;
    for (const auto& user : users)
        next = std::max(next, user.principalId + 1);
    return next;
}

const Schema* Database::findSchema(int schemaId) const
{
    for (const auto& schema : schemas)
        if (schema.schemaId == schemaId)
            return &schema;
    return nullptr;
}

const DatabaseFile* Database::dataFile() const
{
    for (const auto& file : files)
        if (!file.isLog)
            return &file;
    return nullptr;
}

const DatabaseFile* Database::logFile() const
{
    for (const auto& file : files)
        if (file.isLog)
            return &file;
    return nullptr;
}

Database makeEmptyDatabase(const std::string& name)
{
    Database db;
    db.name = name;
    db.createDate = currentDateTime();
    db.schemas = {{1, "dbo"}, {2, "guest"}, {3, "INFORMATION_SCHEMA"}, {4, "sys"}};
    std::random_device random;
    for (auto& b : db.familyGuid)
        b = static_cast<uint8_t>(random());
    return db;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    return text::equalsIgnoreCase(a, b);
}

DateTimeValue currentDateTime()
{
    return dateTimeAt(std::chrono::system_clock::now());
}

DateTimeValue dateTimeAt(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    // 1900-01-01 is 25567 days before 1970-01-01.
    const int64_t msPerDay = 86400000;
    int64_t days = ms / msPerDay;
    const int64_t msOfDay = ms % msPerDay;
    DateTimeValue v;
    v.days = static_cast<int32_t>(days + 25567);
    v.ticks = static_cast<uint32_t>(msOfDay * 300 / 1000);
    return v;
}

} // namespace sandbox::storage
