#pragma once
// The two restores both restore pages and the command line share: over an existing account
// set's database, and into a new database registered as a new account set. The caller has
// checked the connection. A stop is honoured before the restore only.

#include "core/accountsets/new_account_set_files.h"
#include "core/outcome/outcome.h"
#include "core/server/server_records.h"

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
    QString backupFile;     // used as given
    int fileNumber = 1;     // backup set in the file
    // A set of another database may replace the target (the operator said so).
    bool allowOtherDatabase = false;
    // Other sessions of the target are ended around the restore (SINGLE_USER ... MULTI_USER).
    bool closeOtherConnections = false;
};

// The backup set a restore is about to use, as RESTORE HEADERONLY describes it.
struct BackupSetCheck
{
    Outcome outcome; // succeeded, BackupSetMissing, or the server's (readable) error
    BackupSetHeader set;
};

// RESTORE HEADERONLY of the file; the set at `position` (0 counts as 1: older log rows).
BackupSetCheck checkBackupSet(ServerSession& session, const QString& backupFile, int position);

// What the server says about a restore over an account set before anything changes.
struct RestoreOverCheck
{
    // Succeeded when the restore may go ahead. Refusals: AccountSetNotChosen, BackupFileEmpty,
    // TargetMissing (the server's comparison, then letter case ignored), SystemDatabase
    // (database_id <= 4), BackupSetMissing; or the server's error.
    Outcome outcome;
    QString database; // the target as sys.databases spells it
    BackupSetHeader set;
    // The set is of another database than the target (letter case ignored).
    bool otherDatabase = false;
};

RestoreOverCheck checkRestoreOver(ServerSession& session, const RestoreOverRequest& request);

struct RestoreOverOutcome
{
    Outcome outcome;
    // The MOVE list the restore used; empty for a backup of this database at its
    // own paths.
    std::vector<FileRelocation> relocations;
};

// The restore after a succeeded check: RESTORE ... WITH REPLACE, each file of the backup set
// moved onto the target's own file of its type (relocateOntoTarget). With closeOtherConnections,
// after a failure the target is set to MULTI_USER again (reconnecting first when the
// connection was lost) before the outcome is returned.
RestoreOverOutcome runRestoreOver(ServerSession& session, const RestoreOverCheck& check,
                                  const RestoreOverRequest& request,
                                  ProgressSink* progress = nullptr, std::stop_token stop = {});

// checkRestoreOver, OtherDatabase unless allowOtherDatabase, then runRestoreOver. Success
// message "在原账套 <N> 上恢复数据库成功!"; the log page shows texts::restoredFromLog instead.
RestoreOverOutcome restoreOverAccountSet(ServerSession& session, const RestoreOverRequest& request,
                                         ProgressSink* progress = nullptr,
                                         std::stop_token stop = {});

// The server refused the restore because other sessions use the database (3101).
bool isDatabaseInUse(const Outcome& outcome);

struct SessionsInTheWay
{
    std::vector<DatabaseSession> sessions;
    // The login sees every session (VIEW SERVER STATE): an empty list means none is left.
    bool allVisible = false;
    std::optional<Error> error; // the sessions could not be listed
};

// The other sessions of the database, for the question before closing them.
SessionsInTheWay sessionsInTheWay(ServerSession& session, const QString& database);
// What the operator is told of them: a line a session, or one line saying why none is listed.
QStringList sessionsInTheWayLines(const SessionsInTheWay& found);

struct RestoreAsNewRequest
{
    QString databaseName;   // the new database; trimmed here
    QString accountSetName; // the new account set's name; trimmed here
    QString backupFile;     // used as given
    int fileNumber = 1;
    QString dataFolder; // ProgramPlaces::dataFolder()
};

// Refusals: AccountSetNameEmpty, DatabaseNameEmpty, BackupFileEmpty,
// DatabaseExists (with the "实际在数据库服务器中已经存在" text), UnsupportedFiles. Then the
// restore with the set's own files placed in the data folder (newDatabaseRelocations; for the
// template that is its [quvex_Data] and [quvex_Log] list) and the registration.
// Success message "新建账套成功"; the log page shows
// texts::newAccountSetRestoredFromLog instead.
Outcome restoreAsNewAccountSet(ServerSession& session, const RestoreAsNewRequest& request,
                               ProgressSink* progress = nullptr, std::stop_token stop = {});

// The refusal (OtherDatabase) when a log row's set turns out to be of another database than
// `requiredDatabase` (letter case ignored); nullopt when none is required or it matches.
std::optional<Outcome> otherDatabaseRefusal(const BackupSetHeader& set,
                                            const QString& requiredDatabase);

// Before the operator confirms a restore as a new account set: the new database name is free
// (DatabaseExists) and the file holds the set (checkBackupSet), of `requiredDatabase` when one is
// given. restoreAsNewAccountSet checks the name again.
Outcome checkRestoreAsNew(ServerSession& session, const RestoreAsNewRequest& request,
                          const QString& requiredDatabase = {});

} // namespace corvane
