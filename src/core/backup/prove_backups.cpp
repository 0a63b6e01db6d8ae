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
// account sets without one in `missing`. `failure` when the registry or the log cannot be read.
std::vector<ProveTarget> latestBackups(ServerSession& session, const QString& backupLogPath,
                                       QStringList& missing, Outcome& failure)
{
    const AccountSetList listed = listUsableAccountSets(session);
    if (!listed.outcome.succeeded()) {
        failure = unreadable(listed.outcome.error.value_or(Error{}));
        return {};
    }
    const std::vector<AccountSet>& sets = listed.sets;
    const BackupLogListing listing = BackupLogStore(backupLogPath).listBackupLogEntries();
    if (listing.outcome.error) {
        failure = unreadable(
            Error{QStringLiteral("无法读取备份日志: ") + listing.outcome.error->description, 0});
        return {};
    }
    std::vector<ProveTarget> targets;
    for (const AccountSet& set : sets) {
        const auto newest = std::find_if(
            listing.entries.begin(), listing.entries.end(), [&](const BackupLogEntry& entry) {
                return entry.databaseName.compare(set.databaseName, Qt::CaseInsensitive) == 0;
            });
        if (newest == listing.entries.end())
            missing.append(set.accountSetName);
        else
            targets.push_back(
                {{ServerPath(newest->filePath), newest->setNumber()}, set.accountSetName});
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
        Outcome failure;
        targets = latestBackups(session, request.backupLogPath, missing, failure);
        if (failure.failed()) {
            summary.outcome = std::move(failure);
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
