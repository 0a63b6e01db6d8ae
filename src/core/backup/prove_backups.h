#pragma once
// Proofs of backups as a run makes them: the temporary databases earlier runs of this host left
// behind dropped first, then each backup proved in turn (proveBackup).

#include "core/backup/prove_backup.h"
#include "core/outcome/clock.h"
#include "core/outcome/decisions.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace corvane {

struct ProveTarget
{
    ProveRequest request;
    QString accountSetName; // the account set whose newest logged backup this is; else empty
};

struct ProveBackupsRequest
{
    // Every registered account set's newest logged backup, in the registry's order, each with
    // the set its log row names (a row from before positions were kept names the first set);
    // otherwise `target` alone.
    bool latest = false;
    ProveTarget target;
    QString backupLogPath; // read for `latest`
};

// What proving the backups tells on its way; it asks nothing.
class ProveBackupsDecisions : public Decisions
{
public:
    // A temporary database of an earlier run was dropped.
    virtual void staleDropped(const QString& databaseName) = 0;
    // `latest`: the account set has no row in the backup log; counted as a failure.
    virtual void withoutLoggedBackup(const QString& accountSetName) = 0;
    // One proof has ended, whichever way.
    virtual void proved(const ProveTarget& target, const ProveOutcome& result) = 0;
};

struct ProveBackupsSummary
{
    // Failed (message "读取账套或备份日志失败") when `latest` could not read the registry or the
    // log; stopped when a stop ended the run; otherwise succeeded, however the proofs ended.
    Outcome outcome;
    int failures = 0; // failed proofs and account sets without a logged backup
};

// On the session as it is connected (the command has just connected). After a failed proof the
// connection is made afresh, so the next one starts on a working one. A stop ends the proof in
// flight (its temporary database is dropped all the same) and starts no further one.
ProveBackupsSummary proveBackups(ServerSession& session, const ProveBackupsRequest& request,
                                 ProveBackupsDecisions& decisions, ProgressSink* progress = nullptr,
                                 const Clock& clock = systemClock(), std::stop_token stop = {});

// One file's proof, as the restore page makes it: the fresh connection (a failure is told through
// decisions.connectionCheckFailed and the proof goes on, to fail on the server), the stale
// temporary databases of this host dropped, then proveBackup().
ProveOutcome proveBackupFile(ServerSession& session, const ProveRequest& request,
                             Decisions& decisions, ProgressSink* progress = nullptr,
                             const Clock& clock = systemClock(), std::stop_token stop = {});

} // namespace corvane
