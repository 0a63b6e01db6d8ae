// CHECKPOINT: writes the current database to its files. No messages.
#include "engine/maintenance/maintenance.h"

namespace sandbox::maintenance {

void executeCheckpoint(const sql::CheckpointStatement&, ExecContext& ctx)
{
    storage::Database* db = ctx.currentDatabase();
    if (!db)
        throw errors::databaseMissing(ctx.session().database);
    if (!ctx.session().sysadmin)
        throw errors::permissionDenied("CHECKPOINT", db->name);
    if (db->databaseId == 2 || db->state != storage::DatabaseState::Online)
        return;
    ctx.instance().save(*db);
}

} // namespace sandbox::maintenance
