#include "core/backup/backup_account_set.h"

#include "core/backuplog/backup_log_store.h"
#include "core/server/blocking_runner.h"
#include "core/server/server_error.h"
#include "core/session/server_session.h"

#include <algorithm>

namespace corvane {
namespace {

// The set just appended is the last one of this database in the file. A file another program
// appended to meanwhile still names our set: the highest position holding this database.
int newestPositionOf(const std::vector<BackupSetHeader>& sets, const QString& database)
{
    int position = 0;
    for (const BackupSetHeader& set : sets)
        if (set.databaseName.compare(database, Qt::CaseInsensitive) == 0)
            position = std::max(position, set.position);
    return position;
}

QString noSetText(const BackupRequest& request)
{
    return QStringLiteral("备份文件 %1 中找不到数据库 %2 的备份集")
               .arg(request.backupFile, request.databaseName) +
           QStringLiteral("\r\n0");
}

} // namespace

BackupOutcome backupAccountSet(ServerSession& session, const BackupRequest& request,
                               const BackupLogStore& log, ProgressSink* progress,
                               const LocalClock& clock)
{
    BackupOutcome outcome;
    outcome.entry.filePath = request.backupFile;
    outcome.entry.ztName = request.accountSetName;
    outcome.entry.dbName = request.databaseName;
    outcome.entry.operatorName = session.loginName();

    ManagementServer* server = session.server();
    if (!server) {
        outcome.errorText = ServerError(QStringLiteral("没有服务器连接"), 0).lastErrorText();
        return outcome;
    }

    // Both server calls run in one worker pass; the header read is part of logging.
    enum class Stage
    {
        Backup,
        Header
    } stage = Stage::Backup;
    std::vector<BackupSetHeader> sets;
    try {
        runBlocking([&] {
            outcome.messages =
                server->backupDatabase(request.databaseName, request.backupFile, progress);
            stage = Stage::Header;
            sets = server->restoreHeaderOnly(request.backupFile);
        });
    } catch (const ServerError& error) {
        outcome.result =
            stage == Stage::Backup ? BackupResult::BackupFailed : BackupResult::LogEntryFailed;
        outcome.errorText = error.lastErrorText();
        return outcome;
    }

    outcome.entry.position = newestPositionOf(sets, request.databaseName);
    if (outcome.entry.position == 0) {
        outcome.result = BackupResult::LogEntryFailed;
        outcome.errorText = noSetText(request);
        return outcome;
    }

    outcome.entry.setDateTime(clock ? clock() : QDateTime::currentDateTime());
    if (const auto error = log.appendBackupLogEntry(outcome.entry)) {
        outcome.result = BackupResult::LogEntryFailed;
        outcome.errorText = error->lastErrorText();
        return outcome;
    }
    outcome.result = BackupResult::Succeeded;
    return outcome;
}

} // namespace corvane
