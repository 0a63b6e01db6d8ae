#include "core/restore/safety_backup.h"

#include "core/backup/backup_file_name.h"
#include "core/text/file_name_part.h"
#include "core/text/server_path.h"

namespace corvane {

QString safetyBackupFileName(const QString& databaseName, const QDateTime& when)
{
    return fileNamePart(databaseName) + QStringLiteral("_before_restore_") + backupFileStamp(when) +
           QStringLiteral(".bak");
}

BackupOutcome makeSafetyBackup(ServerSession& session, const QString& databaseName,
                               const QString& accountSetName, const ServerPath& folder,
                               const BackupLogStore& log, const Clock& clock,
                               ProgressSink* progress, std::stop_token stop)
{
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    BackupRequest request;
    request.databaseName = databaseName;
    request.accountSetName = accountSetName.isEmpty() ? databaseName : accountSetName;
    request.folder = folder.spacesTrimmed().withTrailingSeparator();
    request.fileName = safetyBackupFileName(databaseName, now);
    request.copyOnly = true;
    return backUpAndLog(
        session, request, log, progress, [now] { return now; }, stop);
}

} // namespace corvane
