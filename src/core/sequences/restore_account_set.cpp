#include "core/sequences/restore_account_set.h"

#include "core/registry/account_set_registry.h"
#include "core/sequences/account_set_texts.h"
#include "core/sequences/database_lookup.h"
#include "core/sequences/restore_relocation.h"
#include "core/server/blocking_runner.h"
#include "core/session/server_session.h"

namespace corvane {

RestoreOverOutcome restoreOverAccountSet(ServerSession& session, const RestoreOverRequest& request,
                                         ProgressSink* progress)
{
    RestoreOverOutcome result;
    if (request.databaseName.trimmed().isEmpty()) {
        result.outcome = SequenceOutcome::refusedWith(Refusal::AccountSetNotChosen,
                                                      texts::chooseAccountSetToRestore);
        return result;
    }
    if (request.backupFile.trimmed().isEmpty()) {
        result.outcome =
            SequenceOutcome::refusedWith(Refusal::BackupFileEmpty, texts::chooseBackupFile);
        return result;
    }
    try {
        if (!serverHasDatabase(session, request.databaseName)) {
            result.outcome = SequenceOutcome::refusedWith(
                Refusal::TargetMissing, texts::restoreTargetMissing(request.accountSetName));
            return result;
        }
        ManagementServer* server = session.server();
        RestoreRequest restore;
        restore.database = request.databaseName;
        restore.backupFile = request.backupFile;
        restore.fileNumber = request.fileNumber;
        restore.replace = true;
        ServerMessages messages = runBlocking([&] {
            // Without MOVE the server would put the files where the backup's database
            // had them.
            const std::vector<BackupFileEntry> backupFiles =
                server->restoreFileListOnly(request.backupFile, request.fileNumber);
            const std::vector<DatabaseFile> targetFiles =
                server->databaseFiles(request.databaseName);
            restore.relocations =
                relocateOntoTarget(request.databaseName, backupFiles, targetFiles);
            return server->restoreDatabase(restore, progress);
        });
        result.relocations = restore.relocations;
        result.outcome =
            SequenceOutcome::success(texts::restoredOverAccountSet(request.accountSetName));
        result.outcome.messages = std::move(messages);
    } catch (const ServerError& error) {
        result.outcome = SequenceOutcome::failure(error);
        result.relocations.clear();
    }
    return result;
}

SequenceOutcome restoreAsNewAccountSet(ServerSession& session, const RestoreAsNewRequest& request,
                                       ProgressSink* progress)
{
    const QString databaseName = request.databaseName.trimmed();
    const QString accountSetName = request.accountSetName.trimmed();
    if (accountSetName.isEmpty())
        return SequenceOutcome::refusedWith(Refusal::AccountSetNameEmpty,
                                            texts::enterNewAccountSetName);
    if (databaseName.isEmpty())
        return SequenceOutcome::refusedWith(Refusal::DatabaseNameEmpty,
                                            texts::enterNewDatabaseName);
    if (request.backupFile.trimmed().isEmpty())
        return SequenceOutcome::refusedWith(Refusal::BackupFileEmpty, texts::chooseBackupFile);

    return restoreAsNewAndRegister(session, databaseName, accountSetName, request.backupFile,
                                   request.fileNumber, request.dataFolder,
                                   texts::newDatabaseNameTaken(databaseName), progress);
}

} // namespace corvane
