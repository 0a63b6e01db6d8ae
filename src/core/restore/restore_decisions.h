#pragma once
// The questions of a restore. Each restore page answers them through its message boxes, the
// command line from its flags or a terminal.

#include "core/outcome/decisions.h"
#include "core/outcome/outcome.h"
#include "core/server/server_records.h"
#include "core/text/server_path.h"

#include <QString>

#include <optional>

namespace corvane {

struct SessionsInTheWay;
struct TargetAccess;

class RestoreDecisions : public Decisions
{
public:
    // The target is SINGLE_USER with no other session seen in it (isLeftSingleUser; `found`
    // says whether every session could be seen), as a run ended inside its restore batch leaves
    // it: set it back to MULTI_USER and go on? No ends the restore with nothing changed.
    virtual bool repairLeftSingleUser(const QString& databaseName, const TargetAccess& found) = 0;
    // Told: the target is RESTORING (an earlier restore did not finish); the restore goes on.
    virtual void targetRestoring(const QString& databaseName) = 0;
    // Once the server has described the set and before anything changes: go ahead? (The log
    // page's question and the command line's confirmation; the file page asks nothing.)
    virtual bool confirmRestore(const BackupSetHeader& set) = 0;
    // The set was taken of another database than `targetDatabase`: restore it over it all the same?
    virtual bool restoreFromOtherDatabase(const BackupSetHeader& set,
                                          const QString& targetDatabase) = 0;
    // The folder the safety backup goes to; nothing: no restore.
    virtual std::optional<ServerPath> safetyFolder() = 0;
    // The server refused the safety backup because `folder` is missing on its disk or may not be
    // written (`failure`, isSafetyFolderUnusable): another folder to try, or nothing.
    virtual std::optional<ServerPath> safetyFolderUnusable(const ServerPath& folder,
                                                           const Outcome& failure) = 0;
    // The backup log cannot take the safety backup's row (`reason`): make the safety backup all
    // the same, without a row in the log? No goes on to restoreWithoutSafetyBackup.
    virtual bool safetyBackupUnlogged(const Error& reason) = 0;
    // The safety backup failed (`failure` says why): restore without one?
    virtual bool restoreWithoutSafetyBackup(const QString& databaseName,
                                            const Outcome& failure) = 0;
    // The server refused the restore because other sessions use the database: end them
    // (their unfinished work is rolled back) and restore again?
    virtual bool closeSessionsInTheWay(const QString& databaseName,
                                       const SessionsInTheWay& found) = 0;
};

// The question a restore ended at, when the answer was No.
enum class RestoreDeclined
{
    None,
    LeftSingleUser,
    Confirmation,
    OtherDatabase,
    SafetyFolder,
    SafetyBackupFailed,
    SessionsInTheWay,
};

} // namespace corvane
