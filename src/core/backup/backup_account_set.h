#pragma once
// One backup of an account set, as the backup dialog and the command line make it: a full
// backup appended to the file by the server, the position of the new set in the file, then one
// row in the backup log.

#include "core/backuplog/backup_log_entry.h"
#include "core/server/server_message.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace corvane {

class BackupLogStore;
class ProgressSink;
class ServerSession;

struct BackupRequest
{
    QString databaseName;   // the account set's database
    QString accountSetName; // the name shown for it; logged as it stands
    QString backupFile; // folder text immediately followed by the file name, as the server sees it
};

enum class BackupResult
{
    Succeeded,
    BackupFailed,   // the server made no backup (or could not be reached)
    LogEntryFailed, // the backup is in the file, but no log row names it
};

struct BackupOutcome
{
    BackupResult result = BackupResult::BackupFailed;
    // Description, CR LF, number of the failure; empty on success.
    QString errorText;
    // The server's messages of the backup (percentages, pages processed).
    ServerMessages messages;
    // The row written on success; on LogEntryFailed the row that could not be written (its
    // position is 0 when the file's header could not be read).
    BackupLogEntry entry;

    bool succeeded() const { return result == BackupResult::Succeeded; }
};

// The local date and time; an empty clock means QDateTime::currentDateTime.
using LocalClock = std::function<QDateTime()>;

// Runs the backup on the session's current server object (the caller has checked the
// connection), off the calling thread while it keeps its event loop (runBlocking); then reads
// the new set's position with RESTORE HEADERONLY and appends the log row with the session's
// login name and clock()'s local time (the local clock when empty). The operator's name and the
// paths are used unchanged.
BackupOutcome backupAccountSet(ServerSession& session, const BackupRequest& request,
                               const BackupLogStore& log, ProgressSink* progress = nullptr,
                               const LocalClock& clock = {});

} // namespace corvane
