#pragma once
// What the restore pages' tests add to the backup tests' bed: backups made by the server,
// rows in the backup log, and a look at the data a restore brought back.

#include "backup_test_bed.h"

#include "core/backuplog/backup_log_entry.h"

#include <QString>
#include <vector>

namespace corvane::testing {

class RestoreTestBed : public BackupTestBed
{
public:
    // The backup folder is the backup path setting, so the safety backups land there.
    RestoreTestBed();

    // A table Marker(id int) holding `marker` in each database.
    void markDatabase(const QString& database, int marker);
    // The marker a database holds now; -1 when there is none.
    int markerOf(const QString& database);
    // BACKUP DATABASE ... TO DISK, appending a set to the file in the backup folder.
    QString backUp(const QString& database, const QString& fileName);
    // A row in Backup.mdb as the backup dialog writes it.
    void logBackup(const QString& file, const QString& accountSetName, const QString& databaseName,
                   int position, const QDateTime& when);
    int restoreStatements();
};

} // namespace corvane::testing
