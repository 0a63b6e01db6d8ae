#include "engine/exec/messages.h"
#include "engine/exec/runtime.h"

#include "engine/storage/msdb_history.h"
#include "engine/util/text.h"

namespace sandbox::exec {

std::string ResolvedTable::fullName() const
{
    return database->name + "." + schemaName + "." + table->name;
}

void requireOnline(const storage::Database& db)
{
    if (db.state == storage::DatabaseState::Restoring)
        throw errors::databaseRestoring(db.name);
    if (db.state == storage::DatabaseState::Offline)
        throw errors::databaseOffline(db.name);
    if (db.state == storage::DatabaseState::RecoveryPending ||
        db.state == storage::DatabaseState::Suspect)
        throw errors::databaseInaccessible(db.name);
}

storage::Database* databaseFor(Runtime& rt, const std::string& name)
{
    return rt.ctx.instance().find(name.empty() ? rt.ctx.session().database : name);
}

ResolvedTable resolveUserTable(Runtime& rt, const sql::ObjectName& written)
{
    const sql::ObjectName name = tempLocation(rt.state.temps, written);
    ResolvedTable r;
    r.database = databaseFor(rt, name.database);
    if (!r.database)
        throw errors::invalidObject(written.display());
    requireOnline(*r.database);
    const std::string schemaName = name.schema.empty() ? "dbo" : name.schema;
    const auto* schema = r.database->findSchema(schemaName);
    if (!schema)
        throw errors::invalidObject(written.display());
    r.schemaName = schema->name;
    r.table = r.database->findTable(schema->schemaId, name.name);
    if (!r.table)
        throw errors::invalidObject(written.display());
    return r;
}

Relation callTableFunction(Runtime& rt, const sql::TableRef& ref, const std::vector<Datum>& args)
{
    if (!text::equalsIgnoreCase(ref.name.name, "dm_os_volume_stats") ||
        !text::equalsIgnoreCase(ref.name.schema, "sys"))
        throw errors::invalidObject(ref.name.display());
    return volumeStats(rt, ref, args);
}

Relation loadRelation(Runtime& rt, const sql::TableRef& ref)
{
    const sql::ObjectName& name = ref.name;
    const bool volumeStatsName = text::equalsIgnoreCase(name.name, "dm_os_volume_stats") &&
                                 text::equalsIgnoreCase(name.schema, "sys");
    if (ref.isFunctionCall) {
        // Outside APPLY the arguments can name no column.
        Evaluator evaluator(rt.env(), Scope{});
        std::vector<Datum> args;
        for (const auto& argument : ref.arguments)
            args.push_back(evaluator.eval(*argument, nullptr));
        return callTableFunction(rt, ref, args);
    }
    if (volumeStatsName)
        throw messages::parametersNotSupplied("sys.dm_os_volume_stats");
    storage::Database* db = databaseFor(rt, name.database);
    if (!db)
        throw errors::invalidObject(name.display());
    const bool catalogSchema = text::equalsIgnoreCase(name.schema, "sys") ||
                               text::equalsIgnoreCase(name.schema, "INFORMATION_SCHEMA");
    const bool compatName = text::lowerAscii(name.name).rfind("sys", 0) == 0;
    if (catalogSchema ||
        (compatName && (name.schema.empty() || text::equalsIgnoreCase(name.schema, "dbo")))) {
        const bool userTableExists = !catalogSchema &&
                                     db->state == storage::DatabaseState::Online &&
                                     db->findTable(1, name.name) != nullptr;
        if (!userTableExists) {
            if (auto view = catalogView(rt, *db, catalogSchema ? name.schema : std::string("sys"),
                                        name.name)) {
                view->qualifier = ref.alias.empty() ? name.name : ref.alias;
                return std::move(*view);
            }
            if (catalogSchema)
                throw errors::invalidObject(name.display());
        }
    }
    ResolvedTable t = resolveUserTable(rt, name);
    // msdb's history: public holds no SELECT on it, and a login must first enter msdb.
    if (storage::isHistoryTable(*t.database, *t.table) && !rt.ctx.session().sysadmin) {
        if (!t.database->admits(rt.ctx.session().login, false))
            throw messages::cannotAccessDatabase(rt.ctx.session().login, t.database->name);
        throw messages::selectDenied(t.table->name, t.database->name, t.schemaName);
    }
    Relation r;
    const std::string& tableName = isTempName(name.name) ? name.name : t.table->name;
    r.qualifier = ref.alias.empty() ? tableName : ref.alias;
    for (const auto& c : t.table->columns)
        r.columns.push_back(c.column);
    r.rows = t.table->rows;
    return r;
}

} // namespace sandbox::exec
