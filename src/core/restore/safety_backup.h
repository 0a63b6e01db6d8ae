#pragma once
// The safety backup before a restore over an account set: a copy-only backup of the database as
// it is now, into the backup folder, logged like any backup, so an overwrite can be undone.

#include "core/backup/backup_account_set.h"
#include "core/outcome/clock.h"
#include "core/text/server_path.h"

#include <QDateTime>
#include <QString>

#include <stop_token>

namespace corvane {

class BackupLogStore;
class ProgressSink;
class ServerSession;

// "<db>_before_restore_MMDDhhmmss.bak", the name through fileNamePart().
QString safetyBackupFileName(const QString& databaseName, const QDateTime& when);

// A COPY_ONLY backup of `databaseName` into folder.withTrailingSeparator() +
// safetyBackupFileName(...), logged in `log` under `accountSetName`. The outcome is the backup's
// (BackupFolderEmpty for no folder); entry.filePath names the file.
BackupOutcome makeSafetyBackup(ServerSession& session, const QString& databaseName,
                               const QString& accountSetName, const ServerPath& folder,
                               const BackupLogStore& log, const Clock& clock,
                               ProgressSink* progress = nullptr, std::stop_token stop = {});

} // namespace corvane
