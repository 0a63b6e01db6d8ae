#pragma once
// One backup of an account set, as the backup dialog and the command line make it: the input
// checks, the backup log's check, the fresh connection, a full backup appended to the file by
// the server, the position of the new set in the file, one row in the backup log, and the
// verification when asked for.

#include "core/backuplog/backup_log_entry.h"
#include "core/outcome/clock.h"
#include "core/outcome/outcome.h"
#include "core/text/server_path.h"

#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>

namespace corvane {

class BackupDecisions;
class BackupLogStore;
class ProgressSink;
class ServerSession;

struct BackupRequest
{
    QString databaseName;   // the account set's database
    QString accountSetName; // the name shown for it; logged as it stands; empty: none chosen
    ServerPath folder;      // as typed; trimmed of spaces
    QString fileName;       // as typed; trimmed of spaces
    bool verify = false;    // RESTORE VERIFYONLY on the new set once it is logged
    // COPY_ONLY (the safety backup before a restore, or a support engineer's backup): the
    // differential base and the log chain are left as they were.
    bool copyOnly = false;
    // Make the fresh connection before the server's work. The command line has just connected
    // for this very command and leaves it off.
    bool checkConnection = true;
    // How long the file is looked at again for the new set after the connection broke before
    // the backup's answer (the backup may still be running).
    std::chrono::milliseconds lostAnswerWait{5000};

    // The folder immediately followed by the file name, both trimmed: the path the server
    // writes, used as given.
    ServerPath backupFile() const;
};

// What the verification after a backup found.
struct BackupVerification
{
    bool verified = false;
    bool withChecksums = false; // the set carries checksums and they were checked too
    QString failure;            // why it did not verify; empty when it did
};

struct BackupOutcome
{
    Outcome outcome;
    // Set when the request asked for verification and the backup was logged. A failed
    // verification makes the outcome a failure with serverChanged: the set is in the file and
    // its row in the log.
    std::optional<BackupVerification> verification;
    // The row written on success; on a failure after the backup (serverChanged) the row that
    // could not be written (its position is 0 when the file's header could not be read).
    BackupLogEntry entry;
    // The connection broke before the backup's answer and the file was looked at again. When
    // the new set was found there the rest is as for an answered backup (logged, verified).
    bool answerLost = false;
    // The answer was lost and no new set showed while it was looked for: whether the backup
    // was made is not known. The outcome is a failure saying so, without serverChanged.
    bool madeUnknown = false;
};

// The input checks in their order: AccountSetNotChosen (no account set, or a name of spaces),
// BackupFolderEmpty, BackupFileNameEmpty, each with the dialog's text.
std::optional<Outcome> checkBackupRequest(const BackupRequest& request);

// The whole backup in its order: the input checks (a refusal); the backup log's check, whose
// failure is put to decisions.backUpWithUnusableLog (No: refused as Declined, nothing done); with
// request.checkConnection the fresh connection, whose failure is told through
// decisions.connectionCheckFailed and the backup goes on (and fails on the server); then
// backUpAndLog().
BackupOutcome backupAccountSet(ServerSession& session, const BackupRequest& request,
                               const BackupLogStore& log, BackupDecisions& decisions,
                               ProgressSink* progress = nullptr, const Clock& clock = systemClock(),
                               std::stop_token stop = {});

// Without a question and on the session's server object as it is: runs the input checks, then
// the backup; then reads the new set's position with RESTORE HEADERONLY and
// appends the log row with the session's login name and clock()'s local time. A failure after
// the backup is serverChanged: the backup is in the file but no log row names it. A stop ends
// the backup statement in flight (no set is written then); once the set is written, the row
// is logged whatever happens. When the connection breaks before the backup's answer, the session
// connects again and the file is read again for request.lostAnswerWait: a new set of the
// database there is ours (answerLost); none leaves the result unknown (madeUnknown). With `verify`,
// the logged set is then verified (WITH CHECKSUM when its header says it has checksums); a stop
// ends the verification, which then failed.
BackupOutcome backUpAndLog(ServerSession& session, const BackupRequest& request,
                           const BackupLogStore& log, ProgressSink* progress = nullptr,
                           const Clock& clock = systemClock(), std::stop_token stop = {});

// "备份账套 <name> 成功!": what a finished backup says, the same in the dialog and on the
// command line.
QString backupSucceededText(const QString& accountSetName);
// The success text with what the verification said, or what a failed verification says.
QString backupVerifiedText(const QString& accountSetName, const BackupVerification& verification);
QString backupNotVerifiedText(const QString& accountSetName, const QString& reason);

} // namespace corvane
