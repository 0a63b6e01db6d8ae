#pragma once
// The safety backup step of a restore over an account set, with its questions: the folder, a
// folder the server cannot use, a backup log that cannot take the row, and whether to restore
// without a safety backup.

#include "core/outcome/clock.h"
#include "core/outcome/outcome.h"
#include "core/restore/restore_decisions.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace corvane {

class ProgressSink;
class ServerSession;

struct SafetyBackupStep
{
    // None: the restore may go on. Else the question answered No, `outcome` what it was about.
    RestoreDeclined declined = RestoreDeclined::None;
    Outcome outcome;
    QString file; // the safety backup written; empty: none
    // Failed, with why, when the set was written but its row is not in the backup log.
    Outcome logging;
};

struct SafetyBackupTarget
{
    QString databaseName; // as sys.databases spells it
    QString accountSetName;
    QString backupLog;
    qint64 processId = 0; // part of the file's name: see safetyBackupFileName
};

// In order: safetyFolder (nothing: declined SafetyFolder); the backup log's check; while the
// server says the folder is missing or not writable (judged before the log question by reading
// the file the backup would write when the log is unusable, and by the backup's own answer),
// safetyFolderUnusable for another one; safetyBackupUnlogged when the log cannot take rows; the
// backup; restoreWithoutSafetyBackup when no backup was made (No: declined
// SafetyBackupFailed). A backup made but not logged still undoes the overwrite: it counts.
SafetyBackupStep runSafetyBackup(ServerSession& session, const SafetyBackupTarget& target,
                                 RestoreDecisions& decisions, const Clock& clock,
                                 ProgressSink* progress = nullptr, std::stop_token stop = {});

} // namespace corvane
