#pragma once
// The safety backup before a restore over an account set: a copy-only backup of the database as
// it is now, into the backup folder, logged like any backup, so an overwrite can be undone.

#include "core/backup/backup_account_set.h"
#include "core/outcome/clock.h"
#include "core/text/server_path.h"

#include <QDateTime>
#include <QString>

#include <stop_token>

namespace corvane {

class BackupLogStore;
class ProgressSink;
class ServerSession;

// "<db>_before_restore_MMDDhhmmss_<processId>.bak", the name through fileNamePart(). The process
// id keeps two restores of one database in the same second (two programs, or a program and the
// command line) out of each other's file: each appends its own set to its own file, so neither
// needs INIT or FORMAT, which would overwrite the other's set.
QString safetyBackupFileName(const QString& databaseName, const QDateTime& when, qint64 processId);

// The file the safety backup of `databaseName` at `when` writes in `folder`.
ServerPath safetyBackupFile(const ServerPath& folder, const QString& databaseName,
                            const QDateTime& when, qint64 processId);

// A COPY_ONLY backup of `databaseName` into folder.withTrailingSeparator() +
// safetyBackupFileName(databaseName, clock(), processId), logged in `log` under
// `accountSetName`. The outcome is the backup's (BackupFolderEmpty for no folder);
// entry.filePath names the file.
BackupOutcome makeSafetyBackup(ServerSession& session, const QString& databaseName,
                               const QString& accountSetName, const ServerPath& folder,
                               const BackupLogStore& log, const QDateTime& when, qint64 processId,
                               ProgressSink* progress = nullptr, std::stop_token stop = {});

// The server could not open the backup file because its folder is missing or may not be
// written: 3201 with operating-system error 3 (path not found) or 5 (access denied). Judged by
// the server's answer, since the folder is on the server's disk.
bool isSafetyFolderUnusable(const Outcome& outcome);

// Whether the server can reach `folder` at all, before anything is written: RESTORE HEADERONLY
// of the file the backup would write. Failed (isSafetyFolderUnusable) when the folder is
// missing; succeeded otherwise, whatever else the reading said.
Outcome probeSafetyFolder(ServerSession& session, const ServerPath& file);

} // namespace corvane
