#include "core/restore/safety_backup.h"

#include "core/backup/backup_file_name.h"
#include "core/server/server_error.h"
#include "core/session/server_session.h"
#include "core/text/file_name_part.h"
#include "core/text/server_path.h"

#include <QRegularExpression>

namespace corvane {

namespace {

constexpr int cannotOpenBackupDevice = 3201;

bool namesUnusableFolder(const QString& text)
{
    static const QRegularExpression osError(QStringLiteral("Operating system error (3|5)(?!\\d)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return osError.match(text).hasMatch();
}

} // namespace

QString safetyBackupFileName(const QString& databaseName, const QDateTime& when, qint64 processId)
{
    return fileNamePart(databaseName) + QStringLiteral("_before_restore_") + backupFileStamp(when) +
           QLatin1Char('_') + QString::number(processId) + QStringLiteral(".bak");
}

namespace {

BackupRequest safetyBackupRequest(const QString& databaseName, const ServerPath& folder,
                                  const QDateTime& when, qint64 processId)
{
    BackupRequest request;
    request.databaseName = databaseName;
    request.folder = folder.spacesTrimmed().withTrailingSeparator();
    request.fileName = safetyBackupFileName(databaseName, when, processId);
    request.copyOnly = true;
    return request;
}

} // namespace

ServerPath safetyBackupFile(const ServerPath& folder, const QString& databaseName,
                            const QDateTime& when, qint64 processId)
{
    return safetyBackupRequest(databaseName, folder, when, processId).backupFile();
}

BackupOutcome makeSafetyBackup(ServerSession& session, const QString& databaseName,
                               const QString& accountSetName, const ServerPath& folder,
                               const BackupLogStore& log, const QDateTime& when, qint64 processId,
                               ProgressSink* progress, std::stop_token stop)
{
    BackupRequest request = safetyBackupRequest(databaseName, folder, when, processId);
    request.accountSetName = accountSetName.isEmpty() ? databaseName : accountSetName;
    return backUpAndLog(
        session, request, log, progress, [when] { return when; }, stop);
}

bool isSafetyFolderUnusable(const Outcome& outcome)
{
    if (!outcome.failed() || !outcome.error)
        return false;
    for (const ServerMessage& message : outcome.error->messages)
        if (message.number == cannotOpenBackupDevice && namesUnusableFolder(message.text))
            return true;
    return outcome.error->number == cannotOpenBackupDevice &&
           namesUnusableFolder(outcome.error->description);
}

Outcome probeSafetyFolder(ServerSession& session, const ServerPath& file)
{
    try {
        session.server()->backups().restoreHeaderOnly(file);
    } catch (const ServerError& error) {
        Outcome read = Outcome::failure(error.error());
        if (isSafetyFolderUnusable(read))
            return read;
    }
    return Outcome::success();
}

} // namespace corvane
