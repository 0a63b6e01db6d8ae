// Placeholders until the maintenance statements are implemented: each fails with a clear error.
#include "engine/maintenance/maintenance.h"

namespace sandbox::maintenance {
namespace {
[[noreturn]] void notImplemented(const char* what)
{
    throw SqlError(40000, 16, 1, std::string(what) + " is not implemented in this sandbox build.");
}
} // namespace

void executeBackup(const sql::BackupStatement&, ExecContext&) { notImplemented("BACKUP"); }
void executeRestore(const sql::RestoreStatement&, ExecContext&) { notImplemented("RESTORE"); }
void executeRestoreInfo(const sql::RestoreInfoStatement&, ExecContext&) { notImplemented("RESTORE"); }
void executeAttach(const sql::AttachDatabaseStatement&, ExecContext&) { notImplemented("ATTACH"); }
void executeAlterIndex(const sql::AlterIndexStatement&, ExecContext&) { notImplemented("ALTER INDEX"); }
void executeShrinkDatabase(const sql::DbccShrinkDatabaseStatement&, ExecContext&)
{
    notImplemented("DBCC SHRINKDATABASE");
}
void executeCheckCatalog(const sql::DbccCheckCatalogStatement&, ExecContext&)
{
    notImplemented("DBCC CHECKCATALOG");
}
void executeDbReindex(const sql::DbccDbReindexStatement&, ExecContext&) { notImplemented("DBCC DBREINDEX"); }
void executeCheckpoint(const sql::CheckpointStatement&, ExecContext&) { notImplemented("CHECKPOINT"); }

} // namespace sandbox::maintenance
