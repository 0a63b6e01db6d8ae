#pragma once
// The two restores from the first check to the last step, as both restore pages and the command
// line run them: the input checks, what the server says about the set, the questions, the
// safety backup, the restore and the offer to end the sessions in its way. Each question goes
// through RestoreDecisions; a No ends the sequence with nothing more done. The caller has
// checked the connection.

#include "core/outcome/clock.h"
#include "core/outcome/outcome.h"
#include "core/restore/restore_account_set.h"
#include "core/restore/restore_decisions.h"
#include "core/restore/user_access_repair.h"
#include "core/server/server_records.h"

#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class ProgressSink;
class ServerSession;

struct RestoreOverResult
{
    // Success message "在原账套 <N> 上恢复数据库成功!" (the log page says texts::restoredFromLog
    // instead). After a No: the refusal, failure or safety backup outcome the question was about
    // (Refusal::Declined for the confirmation and the safety folder).
    Outcome outcome;
    RestoreDeclined declined = RestoreDeclined::None;
    bool checked = false; // the checks before the questions passed
    QString database;     // the target as sys.databases spells it, once the server has said
    BackupSetHeader set;  // the set restored, once the server has described it
    // The MOVE list the restore used; empty for a backup of this database at its own paths.
    std::vector<FileRelocation> relocations;
    QString safetyBackupFile; // the safety backup made before the restore; empty: none
    // Whether the safety backup's row went into the backup log: failed, with why, when the set
    // was written but the row could not be.
    Outcome safetyBackupLogging;
    // Whether the database holds the backup now (Unknown only after a lost connection), and
    // the line saying what the second look found.
    RestoreVerdict restored = RestoreVerdict::NotRestored;
    QString found;
};

// In order: checkRestoreOver (input checks, the target, the set, a set of another database
// than the required one refused); targetRestoring for a RESTORING target, repairLeftSingleUser
// for one left single-user (a Yes sets it to MULTI_USER); confirmRestore; restoreFromOtherDatabase
// when the set is of another database; with a safety backup asked for, runSafetyBackup
// (safetyFolder, safetyFolderUnusable, safetyBackupUnlogged, restoreWithoutSafetyBackup); the
// restore; when other sessions are in the way (3101), closeSessionsInTheWay and the restore once
// more between SINGLE_USER and MULTI_USER.
RestoreOverResult restoreOverAccountSet(ServerSession& session, const RestoreOverRequest& request,
                                        RestoreDecisions& decisions, const Clock& clock,
                                        ProgressSink* progress = nullptr,
                                        std::stop_token stop = {});

// The success message's line naming the safety backup, and saying so when it is not in the
// backup log; empty without one.
QString safetyBackupLine(const RestoreOverResult& result);

struct RestoreAsNewResult
{
    // Success message "新建账套成功" (the log page says texts::newAccountSetRestoredFromLog
    // instead).
    Outcome outcome;
    RestoreDeclined declined = RestoreDeclined::None;
};

// checkRestoreAsNew, confirmRestore, then runRestoreAsNew.
RestoreAsNewResult restoreAsNewAccountSet(ServerSession& session,
                                          const RestoreAsNewRequest& request,
                                          RestoreDecisions& decisions,
                                          ProgressSink* progress = nullptr,
                                          std::stop_token stop = {});

} // namespace corvane
