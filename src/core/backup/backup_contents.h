#pragma once
// What a backup file holds, as the restore pages show it before anything is restored: its
// backup sets and the logical files of one of them.

#include "core/outcome/outcome.h"
#include "core/server/server_records.h"
#include "core/text/server_path.h"

#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class ManagementServer;

struct BackupContents
{
    std::vector<BackupSetHeader> sets; // in position order
    int position = 0;                  // the set whose files are listed; 0 when there is none
    std::vector<BackupFileEntry> files;

    const BackupSetHeader* set(int atPosition) const;
};

struct BackupContentsReading
{
    BackupContents contents;
    // Failed when the server could not read the file; the error's description starts with the
    // plain words of readableError() where the number is one of a file that is no backup.
    Outcome outcome;
};

// The newest set (highest position) of `database` (letter case ignored), else the newest set
// of all; 0 for no sets.
int preferredSetPosition(const std::vector<BackupSetHeader>& sets, const QString& database);

// RESTORE HEADERONLY, then RESTORE FILELISTONLY of set `position` (0: preferredSetPosition for
// `database`). Throws nothing: a failure is in `error`. A stop ends the statement in flight.
BackupContentsReading readBackupContents(ManagementServer& server, const ServerPath& backupFile,
                                         int position, const QString& database = {},
                                         std::stop_token stop = {});

// The server's error with the plain words for what it means in front: a file that is no
// backup (3241, 3242, 3143, 3208, 3256) or one made by a newer server (3169). Others unchanged.
Error readableError(const Error& error, const ServerPath& backupFile);

} // namespace corvane
