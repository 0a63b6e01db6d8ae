#pragma once

#include "core/outcome/server_message.h"
#include "core/server/server_records.h"

#include <QString>

#include <vector>

namespace corvane {

class ManagementServer;
class ProgressSink;

// BACKUP and RESTORE: taking a backup, restoring one, and reading a backup file. Percent on
// `progress` for the backup and the restore. Throws ServerError.
class BackupStatements
{
public:
    explicit BackupStatements(ManagementServer& server) : m_server(server) {}

    // Full backup appended to the file (NOINIT); WITH CHECKSUM and COPY_ONLY as `options` say.
    ServerMessages backupDatabase(const QString& database, const ServerPath& backupFile,
                                  ProgressSink* progress = nullptr, BackupOptions options = {});
    // From master. With closeOtherConnections the restore stands between SINGLE_USER WITH
    // ROLLBACK IMMEDIATE and MULTI_USER in one batch; the batch goes on after a failed restore,
    // so MULTI_USER is set again whenever the connection survives.
    ServerMessages restoreDatabase(const RestoreRequest& request, ProgressSink* progress = nullptr);
    // HEADERONLY and FILELISTONLY read the file's headers only: under the query time-out.
    std::vector<BackupFileEntry> restoreFileListOnly(const ServerPath& backupFile,
                                                     int fileNumber = 1);
    std::vector<BackupSetHeader> restoreHeaderOnly(const ServerPath& backupFile);
    // WITH CHECKSUM only for a set that has checksums (HasBackupChecksums): otherwise 3187.
    ServerMessages restoreVerifyOnly(const ServerPath& backupFile, int fileNumber = 1,
                                     bool checksum = false);

private:
    ManagementServer& m_server;
};

} // namespace corvane
