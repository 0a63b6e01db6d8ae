// ALTER TABLE ... ADD CONSTRAINT: PRIMARY KEY and UNIQUE constraints on a table that exists, and
// DEFAULT ... FOR column.
#include "engine/exec/messages.h"
#include "engine/exec/statements.h"
#include "engine/util/text.h"

namespace sandbox::exec {

namespace {

// Every failure to add a constraint ends with 1750 after the reason.
[[noreturn]] void refuse(Runtime& rt, const SqlError& reason)
{
    rt.ctx.sendError(reason);
    throw messages::constraintNotCreated();
}

void addKey(Runtime& rt, storage::Database& db, const storage::Schema& schema,
            storage::Table& table, const sql::TableConstraint& c)
{
    storage::IndexDef ix;
    ix.primaryKey = c.primaryKey;
    ix.unique = true;
    ix.uniqueConstraint = !c.primaryKey;
    ix.clustered = c.clustered.value_or(c.primaryKey);
    for (const auto& other : table.indexes) {
        if (c.primaryKey && other.primaryKey)
            refuse(rt,
                   SqlError(1779, 16, 0,
                            "Table '" + table.name + "' already has a primary key defined on it."));
        if (ix.clustered && other.clustered) {
            // A PRIMARY KEY that does not say so becomes nonclustered beside a clustered index.
            if (!c.clustered) {
                ix.clustered = false;
                continue;
            }
            refuse(rt, messages::secondClusteredIndex(schema.name + "." + table.name, other.name));
        }
    }
    for (const auto& name : c.columns) {
        const int i = table.columnIndex(name);
        if (i < 0)
            refuse(rt, messages::columnNotInTable(name));
        const auto& column = table.columns[static_cast<size_t>(i)];
        if (c.primaryKey && column.column.nullable)
            refuse(rt, messages::nullablePrimaryKey(table.name));
        ix.columns.push_back(column.column.name);
    }
    ix.name = c.name.empty() ? generatedKeyName(c.primaryKey, table.name) : c.name;
    if (db.findTable(schema.schemaId, ix.name) || db.constraintNameTaken(schema.schemaId, ix.name))
        refuse(rt, errors::objectExists(ix.name, 5));
    int maxId = 1;
    for (const auto& other : table.indexes)
        maxId = std::max(maxId, other.indexId);
    ix.indexId = ix.clustered ? 1 : maxId + 1;
    storage::Table probe = table;
    probe.indexes = {ix};
    try {
        checkUniqueKeys(probe, probe.rows, schema.name);
    } catch (const SqlError&) {
        const std::string key = duplicateKey(probe, ix);
        refuse(rt, messages::uniqueIndexDuplicate(schema.name + "." + table.name, ix.name, key));
    }
    db.addIndex(table, std::move(ix));
}

void addDefault(Runtime& rt, storage::Table& table, const sql::DefaultConstraint& d)
{
    const int i = table.columnIndex(d.column);
    if (i < 0)
        refuse(rt, messages::columnNotInTable(d.column));
    auto& column = table.columns[static_cast<size_t>(i)];
    if (column.defaultValue)
        refuse(rt, SqlError(1781, 16, 1, "Column already has a DEFAULT bound to it."));
    if (column.identity)
        refuse(rt, SqlError(1754, 16, 0,
                            "Defaults cannot be created on columns with an IDENTITY attribute. "
                            "Table '" +
                                table.name + "', column '" + column.column.name + "'."));
    const EvalEnv env = rt.env();
    Scope empty;
    Evaluator ev(env, empty);
    ev.typeOf(*d.value);
    const Datum value = ev.eval(*d.value, nullptr);
    column.defaultValue =
        value.isNull() ? Value{} : convert(value, column.column, Conversion::Store);
}

} // namespace

void executeAlterTable(Runtime& rt, const sql::AlterTableStatement& s)
{
    const ResolvedTable t = resolveUserTable(rt, s.table);
    const storage::Schema* schema = t.database->findSchema(t.schemaName);
    for (const auto& key : s.keys)
        addKey(rt, *t.database, *schema, *t.table, key);
    for (const auto& d : s.defaults)
        addDefault(rt, *t.table, d);
    rt.ctx.instance().saveTable(*t.database, t.table->objectId);
}

} // namespace sandbox::exec
