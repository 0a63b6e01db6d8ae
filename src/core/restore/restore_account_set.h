#pragma once
// The steps of the two restores both restore pages and the command line share (over an existing
// account set's database, and into a new database registered as a new account set): the input
// checks, what the server says before anything changes, and the restores themselves. The whole
// sequences, questions included, are in restore_sequences.h. A stop is honoured before the
// restore only.

#include "core/accountsets/new_account_set_files.h"
#include "core/outcome/backup_set_number.h"
#include "core/outcome/outcome.h"
#include "core/restore/restore_after_failure.h"
#include "core/server/server_records.h"
#include "core/text/server_path.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

#include <stop_token>
#include <vector>

namespace corvane {

class ProgressSink;
class ServerSession;

struct RestoreOverRequest
{
    QString databaseName;   // the account set's database (the restore target)
    QString accountSetName; // for the messages only
    ServerPath backupFile;  // used as given
    BackupSetNumber setNumber;
    // A backup log row's database: a set of any other database is refused before any question.
    QString requiredDatabase;
    // The backup file must be an ordinary file on this machine's own disk. The log page tests
    // that on purpose, although the server reads the file on its own machine.
    bool fileOnThisMachine = false;
    // A copy-only backup of the target, logged in the backup log at `backupLog`, before the
    // restore replaces it.
    bool safetyBackup = false;
    QString backupLog;
    // In the safety backup's file name, so that two runs never share a file.
    qint64 processId = QCoreApplication::applicationPid();
    // Other sessions of the target are ended around the restore (SINGLE_USER ... MULTI_USER).
    // The sequence sets it once the operator has agreed to end the sessions in the way.
    bool closeOtherConnections = false;
};

// The backup set a restore is about to use, as RESTORE HEADERONLY describes it.
struct BackupSetCheck
{
    Outcome outcome; // succeeded, BackupSetMissing, or the server's (readable) error
    BackupSetHeader set;
};

// RESTORE HEADERONLY of the file; the set numbered `set`. A stop ends the reading (stopped).
BackupSetCheck checkBackupSet(ServerSession& session, const ServerPath& backupFile,
                              BackupSetNumber set, std::stop_token stop = {});

// The log page's own test: `localPath` names an ordinary file (not a folder, not hidden) on this
// machine's disk.
bool isOrdinaryFileOnThisMachine(const QString& localPath);

// What the server says about a restore over an account set before anything changes.
struct RestoreOverCheck
{
    // Succeeded when the restore may go ahead. Refusals in their order:
    // BackupFileNotOnThisMachine (when asked), AccountSetNotChosen, BackupFileEmpty,
    // TargetMissing (the server's comparison, then letter case ignored), SystemDatabase
    // (database_id <= 4), BackupSetMissing, OtherDatabase (the required database); or the
    // server's error.
    Outcome outcome;
    QString database; // the target as sys.databases spells it
    BackupSetHeader set;
    // The set is of another database than the target (letter case ignored).
    bool otherDatabase = false;
};

// A stop ends the server's reads (stopped).
RestoreOverCheck checkRestoreOver(ServerSession& session, const RestoreOverRequest& request,
                                  std::stop_token stop = {});

struct RestoreOverOutcome
{
    Outcome outcome;
    // The MOVE list the restore used; empty for a backup of this database at its
    // own paths.
    std::vector<FileRelocation> relocations;
    // Whether the database holds the backup now; after a lost connection, what the server was
    // asked again found (`found`, empty otherwise).
    RestoreVerdict restored = RestoreVerdict::NotRestored;
    QString found;
};

// The restore after a succeeded check: RESTORE ... WITH REPLACE, each file of the backup set
// moved onto the target's own file of its type (relocateOntoTarget). With closeOtherConnections,
// after a failure the target is set to MULTI_USER again (reconnecting first when the
// connection was lost) before the outcome is returned. When the restore failed after it was
// sent, the server is asked again (lookAfterFailedRestore): a restore it recorded after a lost
// connection is a success; a database left RESTORING, or a lost connection with no record, a
// failure whose result is unknown (serverChanged).
RestoreOverOutcome runRestoreOver(ServerSession& session, const RestoreOverCheck& check,
                                  const RestoreOverRequest& request,
                                  ProgressSink* progress = nullptr, std::stop_token stop = {});

// The server refused the restore because other sessions use the database (3101).
bool isDatabaseInUse(const Outcome& outcome);

struct SessionsInTheWay
{
    std::vector<DatabaseSession> sessions;
    // The login sees every session (VIEW SERVER STATE): an empty list means none is left.
    bool allVisible = false;
    Outcome listing; // failed when the sessions could not be listed
};

// The other sessions of the database, for the question before closing them.
SessionsInTheWay sessionsInTheWay(ServerSession& session, const QString& database);
// What the operator is told of them: a line a session, or one line saying why none is listed.
QStringList sessionsInTheWayLines(const SessionsInTheWay& found);

struct RestoreAsNewRequest
{
    QString databaseName;   // the new database; trimmed here
    QString accountSetName; // the new account set's name; trimmed here
    ServerPath backupFile;  // used as given
    BackupSetNumber setNumber;
    ServerPath dataFolder; // ProgramPlaces::dataFolder(), as written here
    // As in RestoreOverRequest.
    QString requiredDatabase;
    bool fileOnThisMachine = false;
};

// The input checks in their order: AccountSetNameEmpty, DatabaseNameEmpty,
// BackupFileNotOnThisMachine (when asked), BackupFileEmpty.
std::optional<Outcome> checkRestoreAsNewInput(const RestoreAsNewRequest& request);

// Before the operator confirms a restore as a new account set: the input checks, the new
// database name is free (DatabaseExists) and the file holds the set (checkBackupSet), of the
// required database when one is given. runRestoreAsNew checks the name again.
BackupSetCheck checkRestoreAsNew(ServerSession& session, const RestoreAsNewRequest& request,
                                 std::stop_token stop = {});

// The input checks, then the restore with the set's own files placed in the data folder
// (newDatabaseRelocations; for the template that is its [quvex_Data] and [quvex_Log] list) and
// the registration. DatabaseExists (with the "实际在数据库服务器中已经存在" text) and
// UnsupportedFiles are refused. Success message "新建账套成功"; the log page shows
// texts::newAccountSetRestoredFromLog instead.
Outcome runRestoreAsNew(ServerSession& session, const RestoreAsNewRequest& request,
                        ProgressSink* progress = nullptr, std::stop_token stop = {});

} // namespace corvane
