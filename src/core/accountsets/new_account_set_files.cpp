#include "core/accountsets/new_account_set_files.h"

#include "core/accountsets/after_failure.h"
#include "core/accountsets/database_lookup.h"
#include "core/registry/account_set_registry.h"
#include "core/registry/registry_table.h"
#include "core/server/management_server.h"
#include "core/session/server_session.h"
#include "core/text/file_name_part.h"
#include "core/text/product_texts.h"

#include <QDir>

namespace corvane {

std::vector<FileRelocation> templateRelocations(const QString& databaseName,
                                                const ServerPath& dataFolder)
{
    return {
        {templateDataLogicalName,
         dataFolder.followedBy(fileNamePart(databaseName) + QStringLiteral(".mdf"))},
        {templateLogLogicalName,
         dataFolder.followedBy(fileNamePart(databaseName) + QStringLiteral("_log.ldf"))},
    };
}

std::optional<std::vector<FileRelocation>>
newDatabaseRelocations(const QString& databaseName, const ServerPath& dataFolder,
                       const std::vector<BackupFileEntry>& files)
{
    std::vector<FileRelocation> relocations;
    int dataFiles = 0;
    int logFiles = 0;
    for (const BackupFileEntry& file : files) {
        QString path = fileNamePart(databaseName);
        if (file.type == QLatin1Char('D')) {
            ++dataFiles;
            path += dataFiles == 1
                        ? QStringLiteral(".mdf")
                        : QLatin1Char('_') + QString::number(dataFiles) + QStringLiteral(".ndf");
        } else if (file.type == QLatin1Char('L')) {
            ++logFiles;
            path += logFiles == 1 ? QStringLiteral("_log.ldf")
                                  : QStringLiteral("_log_") + QString::number(logFiles) +
                                        QStringLiteral(".ldf");
        } else {
            return std::nullopt;
        }
        relocations.push_back({file.logicalName, dataFolder.followedBy(path)});
    }
    return relocations;
}

Outcome restoreAsNewAndRegister(ServerSession& session, const QString& databaseName,
                                const QString& accountSetName, const ServerPath& backupFile,
                                int fileNumber, const ServerPath& dataFolder,
                                const QString& nameTakenText, ProgressSink* progress,
                                std::stop_token stop, NewDatabaseFiles files)
{
    bool restored = false;
    bool sent = false;
    try {
        if (serverHasDatabase(session, databaseName))
            return Outcome::refusedWith(Refusal::DatabaseExists, nameTakenText);
        if (!registryCanTakeRows(session))
            return Outcome::refusedWith(Refusal::RegistryScriptMissing,
                                        texts::registryScriptMissing);
        RestoreRequest restore;
        restore.database = databaseName;
        restore.backupFile = backupFile;
        restore.fileNumber = fileNumber;
        ManagementServer* server = session.server();
        if (files == NewDatabaseFiles::Template) {
            restore.relocations = templateRelocations(databaseName, dataFolder);
        } else {
            std::vector<BackupFileEntry> entries;
            {
                // The listing may end half-way on a stop; the restore below never does.
                const ManagementServer::CancelOnStop cancel(*server, stop);
                entries = server->backups().restoreFileListOnly(backupFile, fileNumber);
            }
            std::optional<std::vector<FileRelocation>> placed =
                newDatabaseRelocations(databaseName, dataFolder, entries);
            if (!placed) {
                QStringList names;
                for (const BackupFileEntry& entry : entries)
                    if (entry.type != QLatin1Char('D') && entry.type != QLatin1Char('L'))
                        names.append(entry.logicalName);
                return Outcome::refusedWith(Refusal::UnsupportedFiles,
                                            texts::unsupportedBackupFiles(names));
            }
            restore.relocations = std::move(*placed);
        }
        if (stop.stop_requested())
            return Outcome::stoppedBeforeEnd();
        sent = true;
        ServerMessages messages = server->backups().restoreDatabase(restore, progress);
        restored = true;
        registerAccountSet(session, databaseName, accountSetName);
        Outcome outcome = Outcome::success(texts::accountSetCreated);
        outcome.messages = std::move(messages);
        return outcome;
    } catch (const ServerError& error) {
        if (!sent)
            return stop.stop_requested() ? Outcome::stoppedBeforeEnd()
                                         : Outcome::failure(error.error());
        return outcomeAfterFailure(session, databaseName, error, restored,
                                   texts::accountSetCreated);
    }
}

} // namespace corvane
