// sys.* and INFORMATION_SCHEMA views, built from the instance on each query.
#include "engine/exec/catalog_compat.h"
#include "engine/exec/runtime.h"
#include "engine/exec/view_columns.h"

#include "engine/api/server_version.h"
#include "engine/storage/file_size.h"
#include "engine/util/text.h"

#include <filesystem>
#include <set>

namespace sandbox::exec {

namespace {
using views::col;
using views::num;
using views::sysname;
using views::text;

void fileRows(Relation& r, const storage::Database& db, bool withDatabaseId)
{
    for (const auto& f : db.files) {
        storage::Row row;
        if (withDatabaseId)
            row.push_back(num(db.databaseId));
        row.push_back(num(f.fileId));
        row.push_back(num(f.isLog ? 1 : 0));
        row.push_back(text(f.isLog ? "LOG" : "ROWS"));
        row.push_back(num(f.isLog ? 0 : 1));
        row.push_back(text(f.logicalName));
        row.push_back(text(f.physicalPath.string()));
        row.push_back(num(0));
        row.push_back(text("ONLINE"));
        // As model's files are: unlimited data, a 2 TB log, both growing by 64 MB.
        row.push_back(num(f.sizePages));
        row.push_back(num(f.isLog ? 268435456 : -1));
        row.push_back(num(storage::growthPages));
        row.push_back(num(0));
        r.rows.push_back(std::move(row));
    }
}

// The fixed principals every database has, its users, and the fixed roles.
void principalRows(Relation& r, const storage::Database& db)
{
    r.columns = {sysname("name"),
                 col("principal_id", SqlType::Int),
                 col("type", SqlType::NVarChar, 1),
                 col("type_desc", SqlType::NVarChar, 60, true),
                 sysname("default_schema_name", true),
                 col("create_date", SqlType::DateTime),
                 col("modify_date", SqlType::DateTime),
                 col("owning_principal_id", SqlType::Int, 0, true),
                 col("sid", SqlType::VarBinary, 85, true),
                 col("is_fixed_role", SqlType::Bit),
                 col("authentication_type", SqlType::Int),
                 col("authentication_type_desc", SqlType::NVarChar, 60, true)};
    const Value created{db.createDate};
    const auto user = [&](const std::string& userName, int id, Value schema, bool instance) {
        r.rows.push_back({text(userName), num(id), text("S"), text("SQL_USER"), std::move(schema),
                          created, created, Value{}, Value{}, num(0), num(instance ? 1 : 0),
                          text(instance ? "INSTANCE" : "NONE")});
    };
    const auto role = [&](const std::string& roleName, int id, bool fixed) {
        r.rows.push_back({text(roleName), num(id), text("R"), text("DATABASE_ROLE"), Value{},
                          created, created, num(1), Value{}, num(fixed ? 1 : 0), num(0),
                          text("NONE")});
    };
    role("public", 0, false);
    user("dbo", 1, text("dbo"), true);
    user("guest", 2, text("guest"), false);
    user("INFORMATION_SCHEMA", 3, Value{}, false);
    user("sys", 4, Value{}, false);
    for (const auto& u : db.users)
        user(u.name, u.principalId, text(u.defaultSchema), !u.login.empty());
    int id = 16384;
    for (const char* fixed : {"db_owner", "db_accessadmin", "db_securityadmin", "db_ddladmin"})
        role(fixed, id++, true);
    id = 16389;
    for (const char* fixed : {"db_backupoperator", "db_datareader", "db_datawriter",
                              "db_denydatareader", "db_denydatawriter"})
        role(fixed, id++, true);
}

std::vector<Column> fileColumns(bool withDatabaseId)
{
    std::vector<Column> c;
    if (withDatabaseId)
        c.push_back(col("database_id", SqlType::Int));
    c.push_back(col("file_id", SqlType::Int));
    c.push_back(col("type", SqlType::TinyInt));
    c.push_back(col("type_desc", SqlType::NVarChar, 60));
    c.push_back(col("data_space_id", SqlType::Int));
    c.push_back(sysname("name"));
    c.push_back(col("physical_name", SqlType::NVarChar, 260));
    c.push_back(col("state", SqlType::TinyInt));
    c.push_back(col("state_desc", SqlType::NVarChar, 60));
    c.push_back(col("size", SqlType::Int));
    c.push_back(col("max_size", SqlType::Int));
    c.push_back(col("growth", SqlType::Int));
    c.push_back(col("is_percent_growth", SqlType::Bit));
    return c;
}
} // namespace

std::optional<Relation> catalogView(Runtime& rt, storage::Database& db, const std::string& schema,
                                    const std::string& viewName)
{
    const std::string name = text::lowerAscii(viewName);
    auto& instance = rt.ctx.instance();
    Relation r;
    if (text::equalsIgnoreCase(schema, "INFORMATION_SCHEMA")) {
        requireOnline(db);
        if (name == "tables") {
            r.columns = {sysname("TABLE_CATALOG", true), sysname("TABLE_SCHEMA", true),
                         sysname("TABLE_NAME"), col("TABLE_TYPE", SqlType::NVarChar, 10, true)};
            for (const auto& t : db.tables) {
                const auto* s = db.findSchema(t.schemaId);
                r.rows.push_back(
                    {text(db.name), text(s ? s->name : "dbo"), text(t.name), text("BASE TABLE")});
            }
            return r;
        }
        if (name == "columns") {
            r.columns = {sysname("TABLE_CATALOG", true),
                         sysname("TABLE_SCHEMA", true),
                         sysname("TABLE_NAME"),
                         sysname("COLUMN_NAME", true),
                         col("ORDINAL_POSITION", SqlType::Int, 0, true),
                         col("IS_NULLABLE", SqlType::NVarChar, 3, true),
                         sysname("DATA_TYPE", true),
                         col("CHARACTER_MAXIMUM_LENGTH", SqlType::Int, 0, true)};
            for (const auto& t : db.tables) {
                const auto* s = db.findSchema(t.schemaId);
                int pos = 1;
                for (const auto& c : t.columns) {
                    Value len = std::monostate{};
                    if (c.column.type == SqlType::NVarChar || c.column.type == SqlType::VarBinary)
                        len = num(c.column.maxLength);
                    r.rows.push_back({text(db.name), text(s ? s->name : "dbo"), text(t.name),
                                      text(c.column.name), num(pos++),
                                      text(c.column.nullable ? "YES" : "NO"), text(c.typeName),
                                      len});
                }
            }
            return r;
        }
        return std::nullopt;
    }
    // Server-wide views: the same from every database.
    if (name == "databases") {
        r.columns = {sysname("name"),
                     col("database_id", SqlType::Int),
                     col("source_database_id", SqlType::Int, 0, true),
                     col("owner_sid", SqlType::VarBinary, 85, true),
                     col("create_date", SqlType::DateTime),
                     col("compatibility_level", SqlType::TinyInt),
                     sysname("collation_name", true),
                     col("user_access", SqlType::TinyInt, 0, true),
                     col("user_access_desc", SqlType::NVarChar, 60, true),
                     col("is_read_only", SqlType::Bit, 0, true),
                     col("state", SqlType::TinyInt, 0, true),
                     col("state_desc", SqlType::NVarChar, 60, true),
                     col("recovery_model", SqlType::TinyInt, 0, true),
                     col("recovery_model_desc", SqlType::NVarChar, 60, true)};
        for (const auto* d : instance.databases()) {
            const bool online = d->state == storage::DatabaseState::Online;
            const auto maybe = [&](Value v) { return online ? v : Value{}; };
            r.rows.push_back(
                {text(d->name), num(d->databaseId), Value{}, Value{std::string("\x01", 1)},
                 Value{d->createDate}, num(server_version::CompatibilityLevel),
                 maybe(text(d->collation)), maybe(num(static_cast<int64_t>(d->userAccess))),
                 maybe(text(storage::userAccessDescription(d->userAccess))), maybe(num(0)),
                 num(static_cast<int64_t>(d->state)), text(storage::stateDescription(d->state)),
                 maybe(num(static_cast<int64_t>(d->recoveryModel))),
                 maybe(text(storage::recoveryModelDescription(d->recoveryModel)))});
        }
        return r;
    }
    if (name == "sysdatabases") {
        r.columns = {sysname("name", true),
                     col("dbid", SqlType::SmallInt, 0, true),
                     col("crdate", SqlType::DateTime),
                     col("filename", SqlType::NVarChar, 260, true),
                     col("status", SqlType::Int, 0, true),
                     col("cmptlevel", SqlType::TinyInt)};
        for (const auto* d : instance.databases()) {
            const auto* f = d->dataFile();
            r.rows.push_back({text(d->name), num(d->databaseId), Value{d->createDate},
                              f ? text(f->physicalPath.string()) : Value{}, num(65544),
                              num(server_version::CompatibilityLevel)});
        }
        return r;
    }
    if (name == "master_files" || name == "sysaltfiles") {
        r.columns = fileColumns(true);
        for (const auto* d : instance.databases())
            fileRows(r, *d, true);
        if (name == "sysaltfiles") {
            // Old names: dbid, fileid, name, filename, size.
            Relation old;
            old.columns = {col("fileid", SqlType::SmallInt), col("dbid", SqlType::SmallInt),
                           sysname("name"), col("filename", SqlType::NVarChar, 260),
                           col("size", SqlType::Int)};
            for (const auto& row : r.rows)
                old.rows.push_back({row[1], row[0], row[5], row[6], row[9]});
            return old;
        }
        return r;
    }
    if (name == "dm_exec_sessions") {
        r.columns = {col("session_id", SqlType::SmallInt),
                     col("login_time", SqlType::DateTime),
                     sysname("host_name", true),
                     sysname("program_name", true),
                     sysname("login_name"),
                     col("status", SqlType::NVarChar, 30),
                     col("database_id", SqlType::SmallInt),
                     col("is_user_process", SqlType::Bit)};
        // The SET options of each session, as documented (after the columns above).
        for (Column c : sessionOptionColumns())
            r.columns.push_back(std::move(c));
        // Without VIEW SERVER STATE (sysadmin here) a login sees its own session only.
        const bool seeAll = rt.ctx.session().sysadmin;
        const int me = rt.ctx.session().spid;
        if (seeAll) {
            // The server's own background sessions, in master, as on SQL Server.
            const auto* master = instance.find("master");
            const DateTimeValue started = master ? master->createDate : storage::currentDateTime();
            for (int spid = 1; spid <= 4; ++spid) {
                r.rows.push_back({num(spid), Value{started}, Value{}, Value{}, text("sa"),
                                  text("background"), num(1), num(0)});
                appendSessionOptions(r.rows.back(), SessionOptions{});
            }
        }
        std::set<int> running;
        for (const auto& q : rt.requests.snapshot())
            running.insert(q.sessionId);
        for (const auto& s : rt.ctx.sessions().snapshot()) {
            if (!seeAll && s.spid != me)
                continue;
            const auto* in = instance.find(s.database);
            r.rows.push_back({num(s.spid), Value{s.loginTime}, text(s.host), text(s.program),
                              text(s.login), text(running.count(s.spid) ? "running" : "sleeping"),
                              num(in ? in->databaseId : 1), num(1)});
            appendSessionOptions(r.rows.back(), s.options);
        }
        return r;
    }
    if (name == "dm_exec_connections")
        return connectionsView(rt);
    if (name == "dm_exec_requests") {
        r.columns = {col("session_id", SqlType::SmallInt),
                     col("request_id", SqlType::Int),
                     col("start_time", SqlType::DateTime),
                     col("status", SqlType::NVarChar, 30),
                     col("command", SqlType::NVarChar, 32),
                     col("database_id", SqlType::SmallInt),
                     col("percent_complete", SqlType::Real),
                     col("estimated_completion_time", SqlType::BigInt),
                     col("total_elapsed_time", SqlType::Int),
                     col("blocking_session_id", SqlType::SmallInt, 0, true)};
        const bool seeAll = rt.ctx.session().sysadmin;
        for (const auto& q : rt.requests.snapshot()) {
            if (!seeAll && q.sessionId != rt.ctx.session().spid)
                continue;
            const int64_t elapsed = rt.requests.elapsedMs(q);
            int64_t estimate = 0;
            if (q.percentComplete > 0.0f && q.percentComplete < 100.0f)
                estimate =
                    static_cast<int64_t>(elapsed * (100.0 - q.percentComplete) / q.percentComplete);
            r.rows.push_back({num(q.sessionId), num(q.requestId), Value{q.startTime},
                              text(q.status), text(q.command), num(q.databaseId),
                              Value{static_cast<double>(q.percentComplete)}, num(estimate),
                              num(elapsed), num(0)});
        }
        return r;
    }
    // Per-database views.
    if (name == "tables" || name == "objects" || name == "sysobjects" || name == "schemas" ||
        name == "indexes" || name == "columns" || name == "database_files" || name == "sysfiles" ||
        name == "database_principals")
        requireOnline(db);
    else
        return std::nullopt;
    if (name == "tables" || name == "objects") {
        r.columns = {sysname("name"),
                     col("object_id", SqlType::Int),
                     col("principal_id", SqlType::Int, 0, true),
                     col("schema_id", SqlType::Int),
                     col("parent_object_id", SqlType::Int),
                     col("type", SqlType::NVarChar, 2, true),
                     col("type_desc", SqlType::NVarChar, 60, true),
                     col("create_date", SqlType::DateTime),
                     col("modify_date", SqlType::DateTime),
                     col("is_ms_shipped", SqlType::Bit),
                     col("is_published", SqlType::Bit),
                     col("is_schema_published", SqlType::Bit)};
        for (const auto& t : db.tables)
            r.rows.push_back({text(t.name), num(t.objectId), Value{}, num(t.schemaId), num(0),
                              text("U "), text("USER_TABLE"), Value{t.createDate},
                              Value{t.modifyDate}, num(0), num(0), num(0)});
        if (name == "objects") {
            for (const auto& t : db.tables)
                for (const auto& ix : t.indexes)
                    if (ix.primaryKey || (ix.unique && ix.name.rfind("UQ", 0) == 0))
                        r.rows.push_back(
                            {text(ix.name), num(t.objectId + ix.indexId), Value{}, num(t.schemaId),
                             num(t.objectId), text(ix.primaryKey ? "PK" : "UQ"),
                             text(ix.primaryKey ? "PRIMARY_KEY_CONSTRAINT" : "UNIQUE_CONSTRAINT"),
                             Value{t.createDate}, Value{t.createDate}, num(0), num(0), num(0)});
        }
        return r;
    }
    if (name == "sysobjects") {
        r.columns = sysobjectsColumns();
        sysobjectsRows(r, db);
        return r;
    }
    if (name == "schemas") {
        r.columns = {sysname("name"), col("schema_id", SqlType::Int),
                     col("principal_id", SqlType::Int, 0, true)};
        for (const auto& s : db.schemas)
            r.rows.push_back(
                {text(s.name), num(s.schemaId),
                 num(s.schemaId == 2 ? 2 : (s.schemaId >= 3 && s.schemaId <= 4 ? 4 : 1))});
        return r;
    }
    if (name == "indexes") {
        r.columns = {col("object_id", SqlType::Int),
                     sysname("name", true),
                     col("index_id", SqlType::Int),
                     col("type", SqlType::TinyInt),
                     col("type_desc", SqlType::NVarChar, 60, true),
                     col("is_unique", SqlType::Bit, 0, true),
                     col("is_primary_key", SqlType::Bit, 0, true),
                     col("is_unique_constraint", SqlType::Bit, 0, true),
                     col("is_disabled", SqlType::Bit, 0, true)};
        for (const auto& t : db.tables) {
            bool clustered = false;
            for (const auto& ix : t.indexes)
                clustered = clustered || ix.clustered;
            if (!clustered)
                r.rows.push_back({num(t.objectId), Value{}, num(0), num(0), text("HEAP"), num(0),
                                  num(0), num(0), num(0)});
            for (const auto& ix : t.indexes)
                r.rows.push_back(
                    {num(t.objectId), text(ix.name), num(ix.indexId), num(ix.clustered ? 1 : 2),
                     text(ix.clustered ? "CLUSTERED" : "NONCLUSTERED"), num(ix.unique ? 1 : 0),
                     num(ix.primaryKey ? 1 : 0),
                     num(ix.unique && !ix.primaryKey && ix.name.rfind("UQ", 0) == 0 ? 1 : 0),
                     num(0)});
        }
        return r;
    }
    if (name == "columns") {
        r.columns = {
            col("object_id", SqlType::Int),       sysname("name", true),
            col("column_id", SqlType::Int),       col("system_type_id", SqlType::TinyInt),
            col("max_length", SqlType::SmallInt), col("precision", SqlType::TinyInt),
            col("scale", SqlType::TinyInt),       col("is_nullable", SqlType::Bit, 0, true),
            col("is_identity", SqlType::Bit)};
        for (const auto& t : db.tables) {
            int id = 1;
            for (const auto& c : t.columns) {
                int systemType = 56;
                int maxLength = 4;
                switch (c.column.type) {
                case SqlType::TinyInt:
                    systemType = 48;
                    maxLength = 1;
                    break;
                case SqlType::SmallInt:
                    systemType = 52;
                    maxLength = 2;
                    break;
                case SqlType::Int:
                    systemType = 56;
                    maxLength = 4;
                    break;
                case SqlType::BigInt:
                    systemType = 127;
                    maxLength = 8;
                    break;
                case SqlType::Bit:
                    systemType = 104;
                    maxLength = 1;
                    break;
                case SqlType::Real:
                    systemType = 59;
                    maxLength = 4;
                    break;
                case SqlType::Float:
                    systemType = 62;
                    maxLength = 8;
                    break;
                case SqlType::Decimal:
                    systemType = 106;
                    maxLength = 9;
                    break;
                case SqlType::NVarChar:
                    systemType = c.typeName == "varchar" ? 167
                                 : c.typeName == "char"  ? 175
                                 : c.typeName == "nchar" ? 239
                                                         : 231;
                    maxLength =
                        c.column.maxLength < 0
                            ? -1
                            : (systemType == 231 || systemType == 239 ? 2 : 1) * c.column.maxLength;
                    break;
                case SqlType::DateTime:
                    systemType = 61;
                    maxLength = 8;
                    break;
                case SqlType::UniqueIdentifier:
                    systemType = 36;
                    maxLength = 16;
                    break;
                case SqlType::VarBinary:
                    systemType = c.fixedLength ? 173 : 165;
                    maxLength = c.column.maxLength;
                    break;
                case SqlType::Money:
                    systemType = 60;
                    maxLength = 8;
                    break;
                case SqlType::SmallMoney:
                    systemType = 122;
                    maxLength = 4;
                    break;
                case SqlType::SmallDateTime:
                    systemType = 58;
                    maxLength = 4;
                    break;
                case SqlType::Date:
                    systemType = 40;
                    maxLength = 3;
                    break;
                case SqlType::Time:
                case SqlType::DateTime2:
                case SqlType::DateTimeOffset: {
                    const int fraction = c.column.scale <= 2 ? 3 : c.column.scale <= 4 ? 4 : 5;
                    systemType = c.column.type == SqlType::Time        ? 41
                                 : c.column.type == SqlType::DateTime2 ? 42
                                                                       : 43;
                    maxLength = fraction + (c.column.type == SqlType::Time        ? 0
                                            : c.column.type == SqlType::DateTime2 ? 3
                                                                                  : 5);
                    break;
                }
                case SqlType::Variant:
                    systemType = 98;
                    maxLength = 8016;
                    break;
                }
                r.rows.push_back({num(t.objectId), text(c.column.name), num(id++), num(systemType),
                                  num(maxLength), num(c.column.precision), num(c.column.scale),
                                  num(c.column.nullable ? 1 : 0), num(c.identity ? 1 : 0)});
            }
        }
        return r;
    }
    if (name == "database_principals") {
        principalRows(r, db);
        return r;
    }
    if (name == "database_files") {
        r.columns = fileColumns(false);
        fileRows(r, db, false);
        return r;
    }
    // sysfiles
    r.columns = {col("fileid", SqlType::SmallInt), col("size", SqlType::Int), sysname("name"),
                 col("filename", SqlType::NVarChar, 260)};
    for (const auto& f : db.files)
        r.rows.push_back(
            {num(f.fileId), num(f.sizePages), text(f.logicalName), text(f.physicalPath.string())});
    return r;
}

} // namespace sandbox::exec
