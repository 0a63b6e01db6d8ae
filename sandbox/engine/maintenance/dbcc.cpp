// DBCC SHRINKDATABASE (x [, percent [, NOTRUNCATE | TRUNCATEONLY]]), DBCC CHECKCATALOG [(x)] and
// DBCC CHECKDB [(x)].
#include "engine/maintenance/backup_device.h"
#include "engine/maintenance/damage.h"
#include "engine/maintenance/maintenance.h"
#include "engine/maintenance/messages.h"
#include "engine/maintenance/progress.h"
#include "engine/storage/file_size.h"
#include "engine/storage/serialization.h"

#include <algorithm>
#include <chrono>

namespace sandbox::maintenance {

namespace {

// The database a DBCC argument names (a name, an id, or 0 / nothing for the current one).
storage::Database* resolveTarget(ExecContext& ctx, const sql::DatabaseTarget& target)
{
    if (target.isCurrent()) {
        if (auto* db = ctx.currentDatabase())
            return db;
        throw messages::dbccDatabaseNotFound(ctx.session().database);
    }
    if (target.name) {
        if (auto* db = ctx.instance().find(*target.name))
            return db;
        throw messages::dbccDatabaseNotFound(*target.name);
    }
    if (auto* db = ctx.instance().findById(static_cast<int>(*target.id)))
        return db;
    throw messages::dbccDatabaseNotFound(std::to_string(*target.id));
}

void requireOnline(const storage::Database& db)
{
    if (db.state == storage::DatabaseState::Restoring)
        throw errors::databaseRestoring(db.name);
    if (db.state != storage::DatabaseState::Online)
        throw errors::databaseInaccessible(db.name);
}

struct ShrinkRow
{
    int fileId;
    int64_t currentSize, minimumSize, usedPages, estimatedPages;
};

// Each file's size after the shrink: the data file down to its used pages plus `percent` free
// (never below them, never above what it has; NOTRUNCATE keeps its size), the log down to its
// 1 MB minimum (NOTRUNCATE does not apply to logs).
std::vector<ShrinkRow> shrinkResult(const storage::Database& db, int percent, bool keepSize)
{
    const int64_t used = storage::usedDataPages(storage::serializedSize(db));
    constexpr int64_t logMinimum = 128;
    std::vector<ShrinkRow> rows;
    for (const auto& file : db.files) {
        const int64_t allocated = file.sizePages;
        if (file.isLog) {
            const int64_t target = std::min(allocated, logMinimum);
            rows.push_back({file.fileId, target, logMinimum, logMinimum, target});
            continue;
        }
        const int64_t minimum = std::min<int64_t>(288, used);
        const int64_t ceiling = std::max(allocated, used);
        int64_t target = percent >= 100 ? ceiling : used * 100 / (100 - percent);
        target = std::clamp(target, std::max(minimum, used), ceiling);
        if (keepSize)
            target = ceiling;
        rows.push_back({file.fileId, target, minimum, used, target});
    }
    return rows;
}

} // namespace

void executeShrinkDatabase(const sql::DbccShrinkDatabaseStatement& s, ExecContext& ctx)
{
    storage::Database* db = resolveTarget(ctx, s.target);
    if (!ctx.session().sysadmin)
        throw messages::dbccPermission(ctx.session().login, "SHRINKDATABASE");
    const int percent = s.targetPercent.value_or(0);
    if (percent < 0 || percent > 100)
        throw messages::dbccParameterIncorrect(2); // target_percent

    requireOnline(*db);

    const int databaseId = db->databaseId;
    // A shrink and a data backup of one database wait for each other; past the lock time-out
    // the shrink fails with 3023.
    BulkOperationLock bulkLock(ctx, databaseId);
    const auto taken = bulkLock.take();
    if (taken == BulkOperationLock::Outcome::Cancelled)
        return;
    if (taken == BulkOperationLock::Outcome::TimedOut)
        throw messages::backupMustBeSerialized();
    db = ctx.instance().findById(databaseId);
    if (!db)
        throw messages::dbccDatabaseNotFound(std::to_string(databaseId));
    requireOnline(*db);
    const auto rows = shrinkResult(*db, percent, s.noTruncate);
    ctx.request().setCommand("DbccFilesCompact"); // what SQL Server shows while a shrink runs
    db = nullptr;
    SteppedProgress progress(ctx, std::nullopt,
                             durationForPages(static_cast<uint64_t>(rows.front().usedPages)));
    if (!progress.advanceTo(100))
        return;
    if (auto* again = ctx.instance().findById(databaseId)) {
        for (const auto& row : rows)
            for (auto& file : again->files)
                if (file.fileId == row.fileId)
                    file.sizePages = row.currentSize;
        ctx.instance().save(*again);
    }

    ctx.sink().beginResult({
        {"DbId", SqlType::SmallInt, 0, 0, 0, true},
        {"FileId", SqlType::Int, 0, 0, 0, true},
        {"CurrentSize", SqlType::Int, 0, 0, 0, true},
        {"MinimumSize", SqlType::Int, 0, 0, 0, true},
        {"UsedPages", SqlType::Int, 0, 0, 0, true},
        {"EstimatedPages", SqlType::Int, 0, 0, 0, true},
    });
    for (const auto& row : rows)
        ctx.sink().row({Value{int64_t{databaseId}}, Value{int64_t{row.fileId}},
                        Value{row.currentSize}, Value{row.minimumSize}, Value{row.usedPages},
                        Value{row.estimatedPages}});
    // The rows end with their own DONE, so the completion message that follows reaches an ODBC
    // client (FreeTDS drops an INFO between the last row and the DONE of a result set).
    ctx.sink().done(DoneMore | DoneCount, rows.size());
    if (!s.noInfoMsgs)
        ctx.sendInfo(2528, messages::dbccCompleted);
}

void executeCheckCatalog(const sql::DbccCheckCatalogStatement& s, ExecContext& ctx)
{
    storage::Database* db = resolveTarget(ctx, s.target);
    if (!ctx.session().sysadmin)
        throw messages::dbccPermission(ctx.session().login, "CHECKCATALOG");
    requireOnline(*db);
    if (db->databaseId == 2) {
        if (!s.noInfoMsgs) {
            ctx.sendInfo(5230, messages::checkcatalogOnTempdb());
            ctx.sendInfo(2528, messages::dbccCompleted);
        }
        return;
    }

    if (ctx.faults().isDamaged(db->name)) {
        // A damaged catalog: columns whose table row is missing from sys.objects, one per table.
        std::vector<int> objectIds;
        for (const auto& table : db->tables)
            if (objectIds.size() < 3)
                objectIds.push_back(table.objectId);
        if (objectIds.empty())
            objectIds.push_back(2073058421);
        for (const int id : objectIds) {
            const std::string objectId = "object_id=" + std::to_string(id);
            ctx.sendError(messages::catalogAttributeMismatch(objectId, objectId + ",column_id=1",
                                                             "columns", objectId, "objects"));
        }
    }
    if (!s.noInfoMsgs)
        ctx.sendInfo(2528, messages::dbccCompleted);
}

void executeCheckDb(const sql::DbccCheckDbStatement& s, ExecContext& ctx)
{
    storage::Database* db = resolveTarget(ctx, s.target);
    if (!ctx.session().sysadmin)
        throw messages::dbccPermission(ctx.session().login, "CHECKDB");
    requireOnline(*db);
    const std::string name = db->name;
    const auto pages = static_cast<uint64_t>(storage::usedDataPages(storage::serializedSize(*db)));
    const bool damaged = ctx.faults().isDamaged(name);
    const messages::DamagedObject object = damagedObjectOf(*db);
    db = nullptr;
    SteppedProgress progress(ctx, std::nullopt, durationForPages(pages));
    if (!progress.advanceTo(100))
        return;

    // The summary lines come whenever errors were found, NO_INFOMSGS or not; a clean check
    // under NO_INFOMSGS says nothing at all.
    if (damaged) {
        ctx.sendError(messages::pageNotProcessed(object));
        ctx.sendError(messages::pageTestFailed(object));
        ctx.sendInfo(8990, messages::checkdbTableSummary(2, object));
        ctx.sendInfo(8989, messages::checkdbDatabaseSummary(2, name));
        ctx.sendInfo(8958, messages::minimumRepairLevel(name));
    } else if (!s.noInfoMsgs) {
        ctx.sendInfo(8989, messages::checkdbDatabaseSummary(0, name));
    }
    if (!s.noInfoMsgs)
        ctx.sendInfo(2528, messages::dbccCompleted);
}

} // namespace sandbox::maintenance
