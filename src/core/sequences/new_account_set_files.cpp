#include "core/sequences/new_account_set_files.h"

#include "core/registry/account_set_registry.h"
#include "core/sequences/account_set_texts.h"
#include "core/sequences/database_lookup.h"
#include "core/server/blocking_runner.h"
#include "core/server/management_server.h"
#include "core/session/server_session.h"

#include "core/program_directory.h"

#include <QDir>

namespace corvane {

QString templateRelativeName()
{
    return QDir::toNativeSeparators(QStringLiteral("data/quvex"));
}

QString templateBackupPath()
{
    return QDir::toNativeSeparators(programFile(QStringLiteral("data/quvex")));
}

QString newAccountSetDataFolder()
{
    return QDir::toNativeSeparators(programFile(QStringLiteral("data/")));
}

std::vector<FileRelocation> templateRelocations(const QString& databaseName,
                                                const QString& dataFolder)
{
    return {
        {templateDataLogicalName, dataFolder + databaseName + QStringLiteral(".mdf")},
        {templateLogLogicalName, dataFolder + databaseName + QStringLiteral("_log.ldf")},
    };
}

SequenceOutcome restoreAsNewAndRegister(ServerSession& session, const QString& databaseName,
                                        const QString& accountSetName, const QString& backupFile,
                                        int fileNumber, const QString& dataFolder,
                                        const QString& nameTakenText, ProgressSink* progress)
{
    bool restored = false;
    try {
        if (serverHasDatabase(session, databaseName))
            return SequenceOutcome::refusedWith(Refusal::DatabaseExists, nameTakenText);
        RestoreRequest restore;
        restore.database = databaseName;
        restore.backupFile = backupFile;
        restore.fileNumber = fileNumber;
        restore.relocations = templateRelocations(databaseName, dataFolder);
        ManagementServer* server = session.server();
        ServerMessages messages =
            runBlocking([&] { return server->restoreDatabase(restore, progress); });
        restored = true;
        registerAccountSet(session, databaseName, accountSetName);
        SequenceOutcome outcome = SequenceOutcome::success(texts::accountSetCreated);
        outcome.messages = std::move(messages);
        return outcome;
    } catch (const ServerError& error) {
        return SequenceOutcome::failure(error, restored);
    }
}

} // namespace corvane
