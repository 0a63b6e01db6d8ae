#pragma once
// A proof that a backup restores: the set restored under a temporary name into the server's
// default folders, DBCC CHECKDB on it, and the temporary database dropped in every case. It
// restores nothing over any account set.

#include "core/outcome/backup_set_number.h"
#include "core/outcome/outcome.h"
#include "core/text/server_path.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace corvane {

class ProgressSink;
class ServerSession;

inline const QString kProvePrefix = QStringLiteral("corvane_prove_");

struct ProveRequest
{
    ServerPath backupFile;
    std::optional<BackupSetNumber> set; // the set (FILE = n); none: the newest set in the file
};

struct ProveOutcome
{
    Outcome outcome;
    std::optional<BackupSetNumber> set; // the set proved; none when no set was found
    QString databaseName;               // the backed-up database
    QDateTime backupDate; // when the set was taken (its start), as the lists of a file show it
    QString tempDatabase;
    bool restored = false;
    bool consistent = false; // DBCC CHECKDB found nothing
    double restoreSeconds = 0;
    double checkSeconds = 0;
    bool dropped = false;  // the temporary database is gone again
    QString checkFindings; // what CHECKDB reported when it found something
};

// "corvane_prove_<host>_<process id>_<yyyyMMddHHmmss>": a run never takes another's database
// for its own, and a later run can tell whose it was and how old.
QString proveDatabaseName(const QString& host, qint64 processId, const QDateTime& now);

// The whole proof on the session's server. Succeeded only when the set restored and CHECKDB
// found nothing; a stop ends the restore or the check in flight; the temporary database is
// dropped afterwards whatever happened (dropped says whether it is gone; after a failed DROP the
// server is asked again, on a new connection if the old one was lost).
ProveOutcome proveBackup(ServerSession& session, const ProveRequest& request,
                         ProgressSink* progress = nullptr, std::stop_token stop = {});

// Drops the temporary databases this host left behind: older than a day, or whose process is
// no longer running. Returns the names dropped.
QStringList dropStaleProveDatabases(ServerSession& session, const QString& host, qint64 processId,
                                    const QDateTime& now);

} // namespace corvane
