#pragma once
// Every registered account set backed up one after the other into one folder, as a scheduled
// job runs it: a failure does not keep the others from their backup.

#include "core/backup/backup_account_set.h"
#include "core/backup/backup_decisions.h"

#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

struct BackupAllRequest
{
    ServerPath folder; // handed to the server as it is after trimming: end it with a separator
    bool verify = false;
    bool copyOnly = false;
};

// What backing up every account set tells on its way, besides the question of a backup.
class BackupAllDecisions : public BackupDecisions
{
public:
    // Registry row `row` (1-based, ztid order) has no database or account-set name: skipped.
    virtual void skippedRegistryRow(int row) = 0;
    // One account set's backup has ended, whichever way.
    virtual void backedUp(const BackupRequest& request, const BackupOutcome& result) = 0;
};

struct BackupAllSummary
{
    // Refused (BackupFolderEmpty, or Declined at the log's question), or failed when the
    // registry could not be read; otherwise succeeded, however the single backups ended.
    Outcome outcome;
    int accountSets = 0;          // registered and usable
    int failures = 0;             // failed backups and skipped registry rows
    std::vector<int> skippedRows; // as told through skippedRegistryRow
};

// BackupFolderEmpty when the folder is empty after trimming.
std::optional<Outcome> checkBackupAllRequest(const BackupAllRequest& request);

// On the session as it is connected: the folder check; the registry's usable account sets; the
// log's check, put to decisions.backUpWithUnusableLog once for all; the skipped registry rows;
// then one backUpAndLog() per account set in ztid order into "<db>_<MMddhhmmss>.bak" by clock(),
// each told through decisions.backedUp. After a failed backup the connection is made afresh (a
// fatal server error can close it), so the next set starts on a working one. A stop ends the
// backup in flight and starts no further one.
BackupAllSummary backupAllAccountSets(ServerSession& session, const BackupAllRequest& request,
                                      const BackupLogStore& log, BackupAllDecisions& decisions,
                                      ProgressSink* progress = nullptr,
                                      const Clock& clock = systemClock(),
                                      std::stop_token stop = {});

} // namespace corvane
