#include "core/restore/safety_backup_step.h"

#include "core/backuplog/backup_log_store.h"
#include "core/restore/safety_backup.h"

namespace corvane {

namespace {

SafetyBackupStep declined(RestoreDeclined question, Outcome outcome)
{
    SafetyBackupStep step;
    step.declined = question;
    step.outcome = std::move(outcome);
    return step;
}

} // namespace

SafetyBackupStep runSafetyBackup(ServerSession& session, const SafetyBackupTarget& target,
                                 RestoreDecisions& decisions, const Clock& clock,
                                 ProgressSink* progress, std::stop_token stop)
{
    std::optional<ServerPath> folder = decisions.safetyFolder();
    if (!folder)
        return declined(RestoreDeclined::SafetyFolder, Outcome::refusedWith(Refusal::Declined, {}));
    // One name for the whole run, whichever folder it ends in.
    const QDateTime when = clock ? clock() : QDateTime::currentDateTime();
    const BackupLogStore log(target.backupLog);
    // The log is looked at before the server writes anything, while the person can still decide.
    const std::optional<Error> logUnusable = log.checkCanTakeRows().error;
    bool unloggedAgreed = false;
    Outcome failure;
    for (;;) {
        if (logUnusable && !unloggedAgreed) {
            // The folder's question comes first: the server says whether it can reach it.
            const Outcome probe = probeSafetyFolder(
                session, safetyBackupFile(*folder, target.databaseName, when, target.processId));
            if (probe.failed()) {
                folder = decisions.safetyFolderUnusable(*folder, probe);
                if (folder)
                    continue;
                failure = probe;
                break;
            }
            if (!decisions.safetyBackupUnlogged(*logUnusable)) {
                failure = Outcome::failure(*logUnusable);
                break;
            }
            unloggedAgreed = true;
        }
        const BackupOutcome safety =
            makeSafetyBackup(session, target.databaseName, target.accountSetName, *folder, log,
                             when, target.processId, progress, stop);
        if (safety.outcome.succeeded() || safety.outcome.serverChanged) {
            SafetyBackupStep step;
            step.file = safety.entry.filePath;
            if (!safety.outcome.succeeded())
                step.logging = safety.outcome;
            return step;
        }
        if (isSafetyFolderUnusable(safety.outcome)) {
            folder = decisions.safetyFolderUnusable(*folder, safety.outcome);
            if (folder)
                continue;
        }
        failure = safety.outcome;
        break;
    }
    if (!decisions.restoreWithoutSafetyBackup(target.databaseName, failure))
        return declined(RestoreDeclined::SafetyBackupFailed, failure);
    return {};
}

} // namespace corvane
