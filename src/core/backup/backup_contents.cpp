#include "core/backup/backup_contents.h"

#include "core/server/management_server.h"
#include "core/text/product_texts.h"

#include <algorithm>

namespace corvane {

const BackupSetHeader* BackupContents::set(int atPosition) const
{
    for (const BackupSetHeader& header : sets)
        if (header.position == atPosition)
            return &header;
    return nullptr;
}

int preferredSetPosition(const std::vector<BackupSetHeader>& sets, const QString& database)
{
    int ofDatabase = 0;
    int newest = 0;
    for (const BackupSetHeader& set : sets) {
        newest = std::max(newest, set.position);
        if (!database.isEmpty() && set.databaseName.compare(database, Qt::CaseInsensitive) == 0)
            ofDatabase = std::max(ofDatabase, set.position);
    }
    return ofDatabase > 0 ? ofDatabase : newest;
}

Error readableError(const Error& error, const ServerPath& backupFile)
{
    QString plain;
    switch (error.number) {
    case 3241:
    case 3242:
    case 3143:
    case 3208:
    case 3256:
        plain = texts::notABackupFile(backupFile.text());
        break;
    case 3169:
        plain = texts::backupFromNewerServer(backupFile.text());
        break;
    default:
        return error;
    }
    Error readable = error;
    readable.description = plain + texts::crLf + error.description;
    return readable;
}

BackupContentsReading readBackupContents(ManagementServer& server, const ServerPath& backupFile,
                                         int position, const QString& database,
                                         std::stop_token stop)
{
    BackupContentsReading reading;
    try {
        const ManagementServer::CancelOnStop cancel(server, stop);
        reading.contents.sets = server.backups().restoreHeaderOnly(backupFile);
        std::sort(reading.contents.sets.begin(), reading.contents.sets.end(),
                  [](const BackupSetHeader& a, const BackupSetHeader& b) {
                      return a.position < b.position;
                  });
        const int chosen =
            position > 0 ? position : preferredSetPosition(reading.contents.sets, database);
        if (reading.contents.set(chosen) != nullptr) {
            reading.contents.position = chosen;
            reading.contents.files = server.backups().restoreFileListOnly(backupFile, chosen);
        }
    } catch (const ServerError& error) {
        reading.outcome = Outcome::failure(readableError(error.error(), backupFile));
    }
    return reading;
}

} // namespace corvane
