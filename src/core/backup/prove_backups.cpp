#include "core/backup/prove_backups.h"

#include "core/backuplog/backup_log_store.h"
#include "core/registry/account_set_registry.h"
#include "core/server/progress_sink.h"
#include "core/server/server_error.h"
#include "core/session/server_session.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

// A server that cannot list its databases now keeps its leftovers for the next run; the proof
// itself then meets the failure and says it.
QStringList dropStale(ServerSession& session, const Clock& clock)
{
    try {
        return dropStaleProveDatabases(session, QSysInfo::machineHostName(),
                                       QCoreApplication::applicationPid(),
                                       clock ? clock() : QDateTime::currentDateTime());
    } catch (const ServerError&) {
        return {};
    }
}

Outcome unreadable(const Error& error)
{
    Outcome failed = Outcome::failure(error);
    failed.message = QStringLiteral("读取账套或备份日志失败");
    return failed;
}

// The newest logged backup of each registered account set, in the registry's order; the
// account sets without one in `missing`. Throws ServerError.
std::vector<ProveTarget> latestBackups(ServerSession& session, const QString& backupLogPath,
                                       QStringList& missing)
{
    std::vector<int> unusable;
    const std::vector<AccountSet> sets = listUsableAccountSets(session, unusable);
    const BackupLogListing listing = BackupLogStore(backupLogPath).listBackupLogEntries();
    if (listing.outcome.error)
        throw ServerError(QStringLiteral("无法读取备份日志: ") + listing.outcome.error->description,
                          0);
    std::vector<ProveTarget> targets;
    for (const AccountSet& set : sets) {
        const auto newest = std::find_if(
            listing.entries.begin(), listing.entries.end(), [&](const BackupLogEntry& entry) {
                return entry.databaseName.compare(set.databaseName, Qt::CaseInsensitive) == 0;
            });
        if (newest == listing.entries.end())
            missing.append(set.accountSetName);
        else
            targets.push_back({{newest->filePath, newest->setNumber()}, set.accountSetName});
    }
    return targets;
}

} // namespace

ProveBackupsSummary proveBackups(ServerSession& session, const ProveBackupsRequest& request,
                                 ProveBackupsDecisions& decisions, ProgressSink* progress,
                                 const Clock& clock, std::stop_token stop)
{
    ProveBackupsSummary summary;
    for (const QString& name : dropStale(session, clock))
        decisions.staleDropped(name);

    std::vector<ProveTarget> targets;
    if (request.latest) {
        QStringList missing;
        try {
            targets = latestBackups(session, request.backupLogPath, missing);
        } catch (const ServerError& error) {
            summary.outcome = unreadable(error.error());
            return summary;
        }
        for (const QString& name : missing) {
            ++summary.failures;
            decisions.withoutLoggedBackup(name);
        }
    } else {
        targets.push_back(request.target);
    }

    for (const ProveTarget& target : targets) {
        if (stop.stop_requested())
            break;
        if (progress)
            progress->reset(); // each proof counts up from nothing
        const ProveOutcome result = proveBackup(session, target.request, progress, stop);
        decisions.proved(target, result);
        if (!result.outcome.succeeded()) {
            ++summary.failures;
            session.checkConnection();
        }
    }
    if (stop.stop_requested())
        summary.outcome = Outcome::stoppedBeforeEnd();
    return summary;
}

ProveOutcome proveBackupFile(ServerSession& session, const ProveRequest& request,
                             Decisions& decisions, ProgressSink* progress, const Clock& clock,
                             std::stop_token stop)
{
    // The page's command checked the connection when the wizard opened; each proof makes a fresh
    // one again, as every server command does.
    if (!session.checkConnection())
        decisions.connectionCheckFailed(session.serverName());
    dropStale(session, clock);
    return proveBackup(session, request, progress, stop);
}

} // namespace corvane
