// ALTER INDEX {ALL | name} ON [db.][schema.]table REBUILD | REORGANIZE | DISABLE, and
// DBCC DBREINDEX (N'[schema.]table' [, index [, fillfactor]]).
#include "engine/maintenance/maintenance.h"
#include "engine/maintenance/messages.h"
#include "engine/util/text.h"

#include <algorithm>
#include <chrono>

namespace sandbox::maintenance {

namespace {

storage::Table* findTable(storage::Database& db, const std::string& schemaName,
                          const std::string& tableName)
{
    const auto* schema = db.findSchema(schemaName.empty() ? std::string("dbo") : schemaName);
    return schema ? db.findTable(schema->schemaId, tableName) : nullptr;
}

// Rebuilding takes time in proportion to the rows; the lock is released meanwhile.
bool rebuildPause(ExecContext& ctx, size_t rows)
{
    const auto ms = ctx.simulatedDelays() ? std::min<size_t>(20 + rows / 1000, 1000) : 0;
    return ctx.sleepUnlocked(std::chrono::milliseconds(ms));
}

// "dbo.Orders", "[dbo].[Orders]" or "Orders" as DBCC DBREINDEX takes it.
std::pair<std::string, std::string> splitTableName(const std::string& written)
{
    std::vector<std::string> parts;
    std::string current;
    bool bracketed = false;
    for (size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        if (bracketed) {
            if (c == ']' && i + 1 < written.size() && written[i + 1] == ']') {
                current.push_back(']');
                ++i;
            } else if (c == ']') {
                bracketed = false;
            } else {
                current.push_back(c);
            }
        } else if (c == '[') {
            bracketed = true;
        } else if (c == '.') {
            parts.push_back(text::trim(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(text::trim(current));
    if (parts.size() == 1)
        return {"", parts[0]};
    return {parts[parts.size() - 2], parts.back()};
}

} // namespace

void executeAlterIndex(const sql::AlterIndexStatement& s, ExecContext& ctx)
{
    const std::string display = s.table.display();
    storage::Database* db =
        s.table.database.empty() ? ctx.currentDatabase() : ctx.instance().find(s.table.database);
    if (!db && !s.table.database.empty())
        throw errors::databaseMissing(s.table.database);
    // Without ALTER permission on the table SQL Server cannot tell it apart from a missing one.
    if (!db || !ctx.session().sysadmin)
        throw errors::objectNotFound(display, 7);
    storage::Table* table = findTable(*db, s.table.schema, s.table.name);
    if (!table)
        throw errors::objectNotFound(display, 7);
    if (!s.all) {
        const bool known =
            std::any_of(table->indexes.begin(), table->indexes.end(), [&](const auto& index) {
                return text::equalsIgnoreCase(index.name, s.indexName);
            });
        if (!known)
            throw messages::indexNotFound(s.indexName);
    }
    if (s.action != sql::AlterIndexStatement::Action::Rebuild)
        return;

    const int databaseId = db->databaseId;
    if (!rebuildPause(ctx, table->rows.size()))
        return;
    if (auto* again = ctx.instance().findById(databaseId))
        ctx.instance().save(*again);
}

void executeDbReindex(const sql::DbccDbReindexStatement& s, ExecContext& ctx)
{
    if (!ctx.session().sysadmin)
        throw messages::dbccPermission(ctx.session().login, "DBREINDEX");
    const auto [schemaName, tableName] = splitTableName(s.table);
    storage::Database* db = ctx.currentDatabase();
    storage::Table* table = db ? findTable(*db, schemaName, tableName) : nullptr;
    if (!table)
        throw messages::dbccTableNotFound(s.table);
    if (db->isSystem() && schemaName == "sys")
        throw SqlError(2566, 14, 1, "DBCC DBREINDEX cannot be used on system tables.");
    const int databaseId = db->databaseId;
    if (!rebuildPause(ctx, table->rows.size()))
        return;
    if (auto* again = ctx.instance().findById(databaseId))
        ctx.instance().save(*again);
    if (!s.noInfoMsgs)
        ctx.sendInfo(2528, messages::dbccCompleted);
}

} // namespace sandbox::maintenance
