#include "core/restore/restore_sequences.h"

#include "core/restore/safety_backup_step.h"
#include "core/restore/user_access_repair.h"
#include "core/text/product_texts.h"

namespace corvane {

namespace {

RestoreOverResult declinedAt(RestoreOverResult result, RestoreDeclined question, Outcome outcome)
{
    result.declined = question;
    result.outcome = std::move(outcome);
    result.relocations.clear();
    return result;
}

} // namespace

RestoreOverResult restoreOverAccountSet(ServerSession& session, const RestoreOverRequest& request,
                                        RestoreDecisions& decisions, const Clock& clock,
                                        ProgressSink* progress, std::stop_token stop)
{
    RestoreOverResult result;
    const RestoreOverCheck check = checkRestoreOver(session, request, stop);
    result.database = check.database;
    result.set = check.set;
    if (!check.outcome.succeeded()) {
        result.outcome = check.outcome;
        return result;
    }
    result.checked = true;
    // What an earlier run may have left, looked at once the target and the set are known good
    // and before the first question: the operator answers it before deciding on the restore,
    // and the safety backup and the restore, the first things that change anything, both need
    // a database that is open. A target that cannot be read is left to the restore's own error.
    const TargetAccess access = readTargetAccess(session, check.database);
    if (isRestoring(access))
        decisions.targetRestoring(check.database);
    if (isLeftSingleUser(access)) {
        if (!decisions.repairLeftSingleUser(check.database, access))
            return declinedAt(std::move(result), RestoreDeclined::LeftSingleUser,
                              Outcome::refusedWith(Refusal::LeftSingleUser,
                                                   leftSingleUserRefusal(check.database)));
        Outcome repaired = setBackToMultiUser(session, check.database);
        if (!repaired.succeeded()) {
            result.outcome = std::move(repaired);
            return result;
        }
    }
    if (!decisions.confirmRestore(check.set))
        return declinedAt(std::move(result), RestoreDeclined::Confirmation,
                          Outcome::refusedWith(Refusal::Declined, {}));
    if (check.otherDatabase && !decisions.restoreFromOtherDatabase(check.set, check.database))
        return declinedAt(std::move(result), RestoreDeclined::OtherDatabase,
                          Outcome::refusedWith(Refusal::OtherDatabase,
                                               texts::backupSetOfOtherDatabase(
                                                   check.set.databaseName, check.database)));

    if (request.safetyBackup) {
        SafetyBackupStep safety = runSafetyBackup(
            session, {check.database, request.accountSetName, request.backupLog, request.processId},
            decisions, clock, progress, stop);
        if (safety.declined != RestoreDeclined::None)
            return declinedAt(std::move(result), safety.declined, std::move(safety.outcome));
        result.safetyBackupFile = std::move(safety.file);
        result.safetyBackupLogging = std::move(safety.logging);
    }

    RestoreOverRequest restore = request;
    RestoreOverOutcome restored = runRestoreOver(session, check, restore, progress, stop);
    if (isDatabaseInUse(restored.outcome) && !restore.closeOtherConnections) {
        const SessionsInTheWay found = sessionsInTheWay(session, check.database);
        if (!decisions.closeSessionsInTheWay(check.database, found))
            return declinedAt(std::move(result), RestoreDeclined::SessionsInTheWay,
                              restored.outcome);
        restore.closeOtherConnections = true;
        restored = runRestoreOver(session, check, restore, progress, stop);
    }
    result.outcome = std::move(restored.outcome);
    result.relocations = std::move(restored.relocations);
    result.restored = restored.restored;
    result.found = std::move(restored.found);
    return result;
}

QString safetyBackupLine(const RestoreOverResult& result)
{
    if (result.safetyBackupFile.isEmpty())
        return {};
    if (!result.safetyBackupLogging.failed())
        return texts::safetyBackupMade(result.safetyBackupFile);
    return texts::safetyBackupMadeUnlogged(
        result.safetyBackupFile, result.safetyBackupLogging.error.value_or(Error{}).description);
}

RestoreAsNewResult restoreAsNewAccountSet(ServerSession& session,
                                          const RestoreAsNewRequest& request,
                                          RestoreDecisions& decisions, ProgressSink* progress,
                                          std::stop_token stop)
{
    RestoreAsNewResult result;
    const BackupSetCheck checked = checkRestoreAsNew(session, request, stop);
    if (!checked.outcome.succeeded()) {
        result.outcome = checked.outcome;
        return result;
    }
    if (!decisions.confirmRestore(checked.set)) {
        result.declined = RestoreDeclined::Confirmation;
        result.outcome = Outcome::refusedWith(Refusal::Declined, {});
        return result;
    }
    result.outcome = runRestoreAsNew(session, request, progress, stop);
    return result;
}

} // namespace corvane
