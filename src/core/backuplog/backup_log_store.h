#pragma once
// The backup log: table Log in the SQLite file Backup.mdb. The store is supplied with the
// program and never created here: a missing file or table is an error for the caller, and a
// file that is not a SQLite database is left exactly as it is.

#include "core/backuplog/backup_log_entry.h"
#include "core/outcome/outcome.h"

#include <QString>

#include <functional>
#include <vector>

namespace corvane {

struct BackupLogListing
{
    std::vector<BackupLogEntry> entries; // newest first
    Outcome outcome;                     // failed, with the error, when the store could not be read
};

class BackupLogStore
{
public:
    explicit BackupLogStore(QString filePath);

    const QString& filePath() const { return m_filePath; }

    // Whether a row could be written now: the file opens for writing, its write lock can be
    // taken, and it holds this program's table Log. Checked before a backup, so that an
    // unusable log is found before the server's work. Failed, with the reason, when not.
    Outcome checkCanTakeRows() const;

    // Adds one row with bound values (any text is stored as it stands) and commits it durably
    // before returning; `rowId` receives the row's id. A log without the Position column (as
    // older versions wrote it) gains it, nullable, in the same transaction as the row. Each call
    // opens and closes its own connection.
    Outcome appendBackupLogEntry(const BackupLogEntry& entry, qint64* rowId = nullptr) const;

    // All rows, ordered by id descending.
    BackupLogListing listBackupLogEntries() const;

    // The same a page at a time: each page is read, its statement reset (so no lock is held
    // while the caller works, and a reader paused on a full pipe never keeps a backup from
    // writing its row), then handed to `onEntry` row by row; false from it stops the listing.
    Outcome forEachBackupLogEntry(const std::function<bool(const BackupLogEntry& entry)>& onEntry,
                                  int pageSize = 1000) const;

private:
    QString m_filePath;
};

} // namespace corvane
