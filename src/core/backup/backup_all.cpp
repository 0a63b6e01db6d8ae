#include "core/backup/backup_all.h"

#include "core/outcome/path_check.h"

#include "core/backup/backup_file_name.h"
#include "core/backup/backup_texts.h"
#include "core/backuplog/backup_log_store.h"
#include "core/registry/account_set_registry.h"
#include "core/server/progress_sink.h"
#include "core/server/server_error.h"
#include "core/session/server_session.h"
#include "core/text/trim_spaces.h"

namespace corvane {

namespace {

BackupAllSummary endedWith(Outcome outcome)
{
    BackupAllSummary summary;
    summary.outcome = std::move(outcome);
    return summary;
}

} // namespace

std::optional<Outcome> checkBackupAllRequest(const BackupAllRequest& request)
{
    if (request.folder.spacesTrimmed().isEmpty())
        return Outcome::refusedWith(Refusal::BackupFolderEmpty, texts::chooseBackupFolder);
    return refuseNulInPath(request.folder.text(), Refusal::BackupFolderHoldsNul,
                           QStringLiteral("存放路径"));
}

BackupAllSummary backupAllAccountSets(ServerSession& session, const BackupAllRequest& request,
                                      const BackupLogStore& log, BackupAllDecisions& decisions,
                                      ProgressSink* progress, const Clock& clock,
                                      std::stop_token stop)
{
    if (std::optional<Outcome> refusal = checkBackupAllRequest(request))
        return endedWith(std::move(*refusal));
    BackupAllSummary summary;
    AccountSetList listed = listUsableAccountSets(session);
    if (!listed.outcome.succeeded()) {
        Outcome failed = std::move(listed.outcome);
        failed.message = QStringLiteral("读取账套列表失败");
        return endedWith(std::move(failed));
    }
    const std::vector<AccountSet>& sets = listed.sets;
    summary.skippedRows = listed.unusableRows;
    summary.accountSets = static_cast<int>(sets.size());
    // Asked once for all: the backups still run (a scheduled job should protect the data), their
    // rows cannot be written.
    if (const Outcome logCheck = log.checkCanTakeRows(); logCheck.error) {
        if (!decisions.backUpWithUnusableLog(*logCheck.error))
            return endedWith(Outcome::refusedWith(Refusal::Declined, {}));
    }
    // A row without a name protects nothing, but must not keep the others from their backup.
    summary.failures = static_cast<int>(summary.skippedRows.size());
    for (int row : summary.skippedRows)
        decisions.skippedRegistryRow(row);

    for (const AccountSet& set : sets) {
        if (stop.stop_requested())
            break;
        BackupRequest backup;
        backup.databaseName = set.databaseName;
        backup.accountSetName = set.accountSetName;
        backup.folder = request.folder;
        backup.fileName =
            makeBackupFileName(set.databaseName, clock ? clock() : QDateTime::currentDateTime());
        backup.verify = request.verify;
        backup.copyOnly = request.copyOnly;
        if (progress)
            progress->reset(); // each backup counts up from nothing
        const BackupOutcome result = backUpAndLog(session, backup, log, progress, clock, stop);
        decisions.backedUp(backup, result);
        if (!result.outcome.succeeded()) {
            ++summary.failures;
            // A fatal server error can close the connection: the next set starts on a fresh
            // one. Its failure shows in that set's backup.
            session.checkConnection();
        }
    }
    return summary;
}

} // namespace corvane
