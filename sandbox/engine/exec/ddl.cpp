// CREATE / DROP / ALTER of databases, schemas, tables and indexes.
#include "engine/api/os_error.h"
#include "engine/exec/messages.h"
#include "engine/exec/statements.h"
#include "engine/storage/file_size.h"
#include "engine/util/text.h"

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace sandbox::exec {

namespace {
// 5133 / 5170 as SQL Server reports a file it cannot create, then 1802.
void checkNewFile(Runtime& rt, const fs::path& path)
{
    std::error_code ec;
    const fs::path dir = path.parent_path();
    if (!path.is_absolute() || dir.empty() || !fs::is_directory(dir, ec)) {
        rt.ctx.sendError(errors::directoryLookupFailed(path.string(), FileNotFound));
        throw messages::cannotCreateFiles();
    }
    if (fs::exists(path, ec) || rt.ctx.instance().ownerOfPath(path)) {
        rt.ctx.sendError(messages::fileExists(path.string()));
        throw messages::cannotCreateFiles();
    }
}

// Tables and PRIMARY KEY / UNIQUE constraints share one name space per schema.
bool constraintNameTaken(const storage::Database& db, int schemaId, const std::string& name)
{
    return db.findTable(schemaId, name) || db.constraintNameTaken(schemaId, name);
}

storage::Database& requireDatabase(Runtime& rt, const std::string& name)
{
    auto* db = databaseFor(rt, name);
    if (!db)
        throw errors::databaseMissing(name);
    requireOnline(*db);
    return *db;
}
} // namespace

std::string generatedKeyName(bool primaryKey, const std::string& table)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static const char* digits = "0123456789ABCDEF";
    std::string suffix;
    for (int i = 0; i < 16; ++i)
        suffix.push_back(digits[random() % 16]);
    return (primaryKey ? "PK__" : "UQ__") + text::firstCodePoints(table, 8) + "__" + suffix;
}

void executeCreateDatabase(Runtime& rt, const sql::CreateDatabaseStatement& s)
{
    requireSysadmin(rt.ctx, errors::permissionDenied("CREATE DATABASE", "master"));
    auto& instance = rt.ctx.instance();
    if (instance.find(s.name))
        throw errors::databaseExists(s.name);
    const auto* dataSpec = s.dataFiles.empty() ? nullptr : &s.dataFiles.front();
    const auto* logSpec = s.logFiles.empty() ? nullptr : &s.logFiles.front();
    // Without NAME for the log, its logical name is the database's plus "_log", which must stay
    // a sysname: the database name is then 123 characters at most.
    if (!(logSpec && logSpec->logicalName) && text::utf16Length(s.name) > 123)
        throw errors::identifierTooLong(text::firstUtf16Units(s.name + "_log", 128));
    const int id = instance.nextDatabaseId();
    storage::Database db = storage::makeEmptyDatabase(s.name);
    db.databaseId = id;
    // A new database is a copy of model: its recovery model, its users and guest's CONNECT.
    if (const auto* model = instance.findById(3)) {
        db.recoveryModel = model->recoveryModel;
        db.users = model->users;
        db.guestCanConnect = model->guestCanConnect;
    }
    if (s.collation)
        db.collation = *s.collation;
    if ((dataSpec && !dataSpec->fileName) || (logSpec && !logSpec->fileName))
        throw messages::primaryFileTooSmall(1);
    storage::DatabaseFile data{
        1, false, dataSpec && dataSpec->logicalName ? *dataSpec->logicalName : s.name,
        dataSpec ? fs::path(*dataSpec->fileName) : instance.defaultDataPath(s.name, id)};
    storage::DatabaseFile log{
        2, true, logSpec && logSpec->logicalName ? *logSpec->logicalName : s.name + "_log",
        logSpec ? fs::path(*logSpec->fileName) : instance.defaultLogPath(s.name, id)};
    if (text::equalsIgnoreCase(data.logicalName, log.logicalName))
        throw messages::logicalFileNameInUse(log.logicalName);
    if (fs::path(data.physicalPath).lexically_normal() ==
        fs::path(log.physicalPath).lexically_normal()) {
        rt.ctx.sendError(messages::fileExists(log.physicalPath.string()));
        throw messages::cannotCreateFiles();
    }
    // SIZE: the data file holds at least a copy of model (8 MB), every file at least 512 KB.
    if (dataSpec && dataSpec->sizeKb) {
        if (*dataSpec->sizeKb < storage::initialFilePages * 8)
            throw messages::primaryFileTooSmall(8);
        data.sizePages = (*dataSpec->sizeKb + 7) / 8;
    }
    if (logSpec && logSpec->sizeKb) {
        if (*logSpec->sizeKb < 512) {
            rt.ctx.sendError(messages::fileSizeTooSmall());
            throw messages::cannotCreateFiles();
        }
        log.sizePages = (*logSpec->sizeKb + 7) / 8;
    }
    checkNewFile(rt, data.physicalPath);
    checkNewFile(rt, log.physicalPath);
    db.files = {data, log};
    try {
        instance.add(std::move(db));
    } catch (const std::system_error& e) {
        // CREATE DATABASE reports the host's own error number and text.
        rt.ctx.sendError(errors::createFileFailed(data.physicalPath.string(),
                                                  std::to_string(e.code().value()) + "(" +
                                                      e.code().message() + ")"));
        throw messages::cannotCreateFiles();
    }
}

void executeDropDatabase(Runtime& rt, const sql::DropDatabaseStatement& s)
{
    auto& instance = rt.ctx.instance();
    for (const auto& name : s.names) {
        auto* db = instance.find(name);
        if (!db) {
            if (s.ifExists)
                continue;
            throw errors::cannotDropDatabase(name);
        }
        if (!rt.ctx.session().sysadmin)
            throw errors::cannotDropDatabase(name);
        if (db->isSystem())
            throw messages::cannotDropSystemDatabase(db->name);
        if (text::equalsIgnoreCase(rt.ctx.session().database, db->name))
            throw errors::databaseInUse(db->name);
        const std::string dbName = db->name;
        if (rt.ctx.stillInUseByOtherSessions(dbName))
            throw errors::databaseInUse(dbName);
        db = instance.find(dbName); // the lock was released while waiting
        if (!db)
            throw errors::cannotDropDatabase(name);
        rt.ctx.faults().clearDamaged(db->name);
        instance.remove(db->databaseId, true);
    }
}

void executeCreateSchema(Runtime& rt, const sql::CreateSchemaStatement& s)
{
    storage::Database& db = requireDatabase(rt, "");
    if (db.findSchema(s.name))
        throw errors::objectExists(s.name);
    db.schemas.push_back({db.nextSchemaId++, s.name});
    rt.ctx.instance().saveSettings(db);
}

namespace {
// The users every database has, which CREATE USER cannot make and DROP USER cannot remove.
bool isFixedUser(const std::string& name)
{
    for (const char* fixed : {"dbo", "guest", "INFORMATION_SCHEMA", "sys"})
        if (text::equalsIgnoreCase(name, fixed))
            return true;
    return false;
}

// The fixed database roles, whose names no user may take.
bool isFixedRole(const std::string& name)
{
    for (const char* role : {"public", "db_owner", "db_accessadmin", "db_securityadmin",
                             "db_ddladmin", "db_backupoperator", "db_datareader", "db_datawriter",
                             "db_denydatareader", "db_denydatawriter"})
        if (text::equalsIgnoreCase(name, role))
            return true;
    return false;
}

// ALTER ANY USER: db_owner and db_accessadmin, which only sysadmin logins hold here.
void requireAlterAnyUser(Runtime& rt)
{
    if (!rt.ctx.session().sysadmin)
        throw messages::userPermission();
}
} // namespace

void executeCreateUser(Runtime& rt, const sql::CreateUserStatement& s)
{
    storage::Database& db = requireDatabase(rt, "");
    requireAlterAnyUser(rt);
    if (isFixedUser(s.name) || isFixedRole(s.name) || db.findUser(s.name))
        throw messages::principalExists(s.name);
    std::string login;
    if (!s.withoutLogin) {
        const std::optional<std::string> known = rt.ctx.instance().loginNamed(s.login);
        if (!known)
            throw messages::invalidLogin(s.login);
        // sa is dbo in every database and cannot have a user of another name.
        if (text::equalsIgnoreCase(*known, "sa"))
            throw messages::loginHasOtherUser();
        if (db.userOfLogin(*known))
            throw messages::loginHasOtherUser();
        login = *known;
    }
    if (!s.defaultSchema.empty() && !db.findSchema(s.defaultSchema))
        throw errors::schemaMissing(s.defaultSchema);
    storage::DatabaseUser user;
    user.name = s.name;
    user.login = std::move(login);
    user.principalId = db.nextPrincipalId();
    if (!s.defaultSchema.empty())
        user.defaultSchema = db.findSchema(s.defaultSchema)->name;
    db.users.push_back(std::move(user));
    rt.ctx.instance().saveSettings(db);
}

void executeConnectPermission(Runtime& rt, const sql::ConnectPermissionStatement& s)
{
    using Action = sql::ConnectPermissionStatement::Action;
    storage::Database& db = requireDatabase(rt, "");
    const auto notFound = [](const std::string& name) {
        return messages::userNotFound("find", name);
    };
    // CONTROL of the database: db_owner, which only sysadmin logins hold here.
    if (!rt.ctx.session().sysadmin)
        throw notFound(s.principals.front());
    // Checked first: nothing changes when one of the names is wrong.
    for (const std::string& name : s.principals) {
        if (text::equalsIgnoreCase(name, "dbo"))
            throw messages::specialPrincipal("dbo");
        if (text::equalsIgnoreCase(name, "guest")) {
            if (s.action != Action::Grant && (db.databaseId == 1 || db.databaseId == 2))
                throw messages::guestAccessRequired();
            continue;
        }
        if (!db.findUser(name))
            throw notFound(name);
    }
    const bool granted = s.action == Action::Grant;
    for (const std::string& name : s.principals) {
        if (text::equalsIgnoreCase(name, "guest"))
            db.guestCanConnect = granted;
        else
            db.findUser(name)->canConnect = granted;
    }
    rt.ctx.instance().saveSettings(db);
}

void executeDropUser(Runtime& rt, const sql::DropUserStatement& s)
{
    storage::Database& db = requireDatabase(rt, "");
    requireAlterAnyUser(rt);
    if (isFixedUser(s.name))
        throw messages::cannotDropUser(s.name);
    const auto* user = db.findUser(s.name);
    if (!user)
        throw messages::userNotFound("drop", s.name);
    std::erase_if(db.users, [user](const storage::DatabaseUser& u) { return &u == user; });
    rt.ctx.instance().saveSettings(db);
}

void executeCreateTable(Runtime& rt, const sql::CreateTableStatement& s)
{
    const sql::ObjectName target = tempCreationTarget(rt.state.temps, s.table);
    storage::Database& db = requireDatabase(rt, target.database);
    const std::string schemaName = target.schema.empty() ? "dbo" : target.schema;
    const auto* schema = db.findSchema(schemaName);
    if (!schema || schema->schemaId == 3 || schema->schemaId == 4)
        throw errors::schemaMissing(schemaName);
    if (db.findTable(schema->schemaId, target.name) ||
        constraintNameTaken(db, schema->schemaId, target.name))
        throw errors::objectExists(s.table.name);
    if (s.table.name.rfind('#', 0) == 0 && text::codePointCount(s.table.name) > 116)
        throw messages::objectNameTooLong(s.table.name);
    storage::Table table;
    table.name = target.name;
    table.schemaId = schema->schemaId;
    table.createDate = table.modifyDate = storage::currentDateTime();
    const EvalEnv env = rt.env();
    Scope empty;
    Evaluator ev(env, empty);
    int columnNumber = 0;
    bool haveIdentity = false;
    for (const auto& columnDef : s.columns) {
        ++columnNumber;
        for (const auto& existing : table.columns)
            if (text::equalsIgnoreCase(existing.column.name, columnDef.name))
                throw messages::duplicateColumnName(columnDef.name, s.table.name);
        DeclaredType declared = declaredType(columnDef.type, columnNumber, columnDef.name, false);
        storage::ColumnDef c;
        c.column = declared.column;
        c.column.name = columnDef.name;
        c.typeName = declared.typeName;
        c.fixedLength = declared.fixedLength;
        // Unstated nullability follows SET ANSI_NULL_DFLT_ON / _OFF.
        c.column.nullable = columnDef.nullable.value_or(
            rt.state.options.newColumnsNullable() &&
            !(declared.notNullByDefault || columnDef.identity || columnDef.primaryKey));
        if (columnDef.identity) {
            const bool integral =
                c.column.type == SqlType::TinyInt || c.column.type == SqlType::SmallInt ||
                c.column.type == SqlType::Int || c.column.type == SqlType::BigInt ||
                (c.column.type == SqlType::Decimal && c.column.scale == 0);
            if (!integral || columnDef.nullable.value_or(false))
                throw messages::identityColumnType(columnDef.name);
            if (haveIdentity)
                throw messages::multipleIdentityColumns(s.table.name);
            if (columnDef.identityIncrement == 0)
                throw messages::identityZero();
            haveIdentity = true;
            c.identity = storage::Identity{columnDef.identitySeed, columnDef.identityIncrement};
            c.column.nullable = false;
        }
        if (columnDef.defaultValue) {
            ev.typeOf(*columnDef.defaultValue);
            const Datum d = ev.eval(*columnDef.defaultValue, nullptr);
            c.defaultValue = d.isNull() ? Value{} : convert(d, c.column, Conversion::Store);
        }
        table.columns.push_back(std::move(c));
    }
    if (s.textImageOn) {
        bool large = false;
        for (const auto& c : table.columns)
            large = large || c.column.maxLength < 0 || c.typeName == "text" ||
                    c.typeName == "ntext" || c.typeName == "image" || c.typeName == "xml";
        if (!large)
            throw SqlError(1709, 16, 1,
                           "Cannot use TEXTIMAGE_ON when a table has no text, ntext, image, "
                           "varchar(max), nvarchar(max), non-FILESTREAM varbinary(max), xml or "
                           "large CLR type columns.");
    }
    // Constraints from columns and the table level.
    std::vector<sql::TableConstraint> constraints = s.constraints;
    for (const auto& columnDef : s.columns) {
        if (columnDef.primaryKey || columnDef.unique) {
            sql::TableConstraint c;
            c.name = columnDef.constraintName;
            c.primaryKey = columnDef.primaryKey;
            c.unique = !columnDef.primaryKey;
            c.clustered = columnDef.clustered;
            c.columns = {columnDef.name};
            constraints.insert(constraints.begin(), c);
        }
    }
    bool havePrimaryKey = false;
    bool haveClustered = false;
    int nextIndexId = 2;
    for (const auto& c : constraints) {
        storage::IndexDef ix;
        ix.primaryKey = c.primaryKey;
        ix.unique = true;
        ix.uniqueConstraint = !c.primaryKey;
        if (c.primaryKey) {
            if (havePrimaryKey)
                throw messages::multiplePrimaryKeys(s.table.name);
            havePrimaryKey = true;
        }
        ix.clustered = c.clustered.value_or(c.primaryKey && !haveClustered);
        if (ix.clustered && haveClustered)
            throw messages::multipleClusteredConstraints(s.table.name);
        haveClustered = haveClustered || ix.clustered;
        for (const auto& colName : c.columns) {
            const int i = table.columnIndex(colName);
            if (i < 0)
                throw messages::columnNotInTable(colName);
            auto& col = table.columns[static_cast<size_t>(i)];
            if (c.primaryKey) {
                if (col.column.nullable &&
                    s.columns[static_cast<size_t>(i)].nullable.value_or(false))
                    throw messages::nullablePrimaryKey(s.table.name);
                col.column.nullable = false;
            }
            ix.columns.push_back(col.column.name);
        }
        ix.name = c.name;
        if (ix.name.empty())
            ix.name = generatedKeyName(c.primaryKey, s.table.name);
        if (constraintNameTaken(db, schema->schemaId, ix.name)) {
            rt.ctx.sendError(errors::objectExists(ix.name, 5));
            throw messages::constraintNotCreated();
        }
        for (const auto& other : table.indexes)
            if (text::equalsIgnoreCase(other.name, ix.name)) {
                rt.ctx.sendError(errors::objectExists(ix.name, 5));
                throw messages::constraintNotCreated();
            }
        ix.indexId = ix.clustered ? 1 : nextIndexId++;
        table.indexes.push_back(std::move(ix));
    }
    table.objectId = db.nextObjectId;
    db.nextObjectId += 16 + static_cast<int>(table.indexes.size());
    const int objectId = table.objectId;
    db.addTable(std::move(table));
    rt.ctx.instance().saveTable(db, objectId);
    tempTableCreated(rt.state.temps, s.table.name, target.name, objectId);
}

void executeDropTable(Runtime& rt, const sql::DropTableStatement& s)
{
    for (const auto& written : s.tables) {
        const sql::ObjectName name = tempLocation(rt.state.temps, written);
        storage::Database* db = databaseFor(rt, name.database);
        const storage::Schema* schema =
            db ? db->findSchema(name.schema.empty() ? "dbo" : name.schema) : nullptr;
        storage::Table* table = schema ? db->findTable(schema->schemaId, name.name) : nullptr;
        if (!table) {
            if (s.ifExists)
                continue;
            throw errors::cannotDropTable(written.display());
        }
        const int objectId = table->objectId;
        tempTableDropped(rt.state.temps, objectId);
        db->removeTable(objectId);
        rt.ctx.instance().saveTable(*db, objectId);
    }
}

void executeCreateIndex(Runtime& rt, const sql::CreateIndexStatement& s)
{
    const sql::ObjectName target = tempLocation(rt.state.temps, s.table);
    storage::Database* db = databaseFor(rt, target.database);
    const storage::Schema* schema =
        db ? db->findSchema(target.schema.empty() ? "dbo" : target.schema) : nullptr;
    storage::Table* table = schema ? db->findTable(schema->schemaId, target.name) : nullptr;
    if (!table)
        throw errors::objectNotFound(s.table.display(), 12);
    for (const auto& ix : table->indexes)
        if (text::equalsIgnoreCase(ix.name, s.name))
            throw messages::indexExists(s.name, schema->name + "." + table->name);
    storage::IndexDef ix;
    ix.name = s.name;
    ix.unique = s.unique;
    ix.clustered = s.clustered;
    for (const auto& colName : s.columns) {
        const int i = table->columnIndex(colName);
        if (i < 0)
            throw messages::columnNotInTable(colName);
        ix.columns.push_back(table->columns[static_cast<size_t>(i)].column.name);
    }
    int maxId = 1;
    for (const auto& other : table->indexes) {
        if (ix.clustered && other.clustered)
            throw messages::secondClusteredIndex(schema->name + "." + table->name, other.name);
        maxId = std::max(maxId, other.indexId);
    }
    ix.indexId = ix.clustered ? 1 : maxId + 1;
    if (ix.unique) {
        storage::Table probe = *table;
        probe.indexes = {ix};
        try {
            checkUniqueKeys(probe, probe.rows, schema->name);
        } catch (const SqlError&) {
            // Report it the way CREATE UNIQUE INDEX does.
            const std::string key = duplicateKey(probe, ix);
            throw messages::uniqueIndexDuplicate(schema->name + "." + table->name, s.name, key);
        }
    }
    db->addIndex(*table, std::move(ix));
    rt.ctx.instance().saveTable(*db, table->objectId);
}

} // namespace sandbox::exec
