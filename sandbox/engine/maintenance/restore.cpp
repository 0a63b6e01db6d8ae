// RESTORE DATABASE x FROM DISK = N'...' [WITH FILE = n, MOVE N'logical' TO N'physical' [, ...],
// REPLACE, RECOVERY | NORECOVERY, STATS = n]
#include "engine/maintenance/backup_device.h"
#include "engine/maintenance/maintenance.h"
#include "engine/maintenance/messages.h"
#include "engine/maintenance/os_errors.h"
#include "engine/maintenance/progress.h"
#include "engine/storage/file_size.h"
#include "engine/storage/msdb_history.h"
#include "engine/storage/serialization.h"
#include "engine/storage/volume.h"
#include "engine/util/text.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace sandbox::maintenance {

namespace {

const std::string statementName = "RESTORE DATABASE";

struct PlannedFile
{
    const BackupFileEntry* file = nullptr;
    fs::path target;
};

fs::path resolvedPath(const std::string& path, const storage::Instance& instance)
{
    const fs::path p(path);
    return p.is_absolute() ? p.lexically_normal() : (instance.dataDir() / p).lexically_normal();
}

fs::path normalisedForCompare(const fs::path& p)
{
    std::error_code ec;
    const auto canonical = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : canonical;
}

// Where each file of the set goes: its MOVE target, or the path recorded in the backup.
std::vector<PlannedFile> planFiles(ExecContext& ctx, const sql::RestoreStatement& s,
                                   const BackupSet& set)
{
    for (const auto& move : s.moves) {
        bool known = false;
        for (const auto& file : set.files)
            known = known || text::equalsIgnoreCase(file.logicalName, move.logicalName);
        if (!known)
            failStatement(ctx, messages::logicalFileNotInDatabase(move.logicalName, s.database),
                          statementName);
    }
    std::vector<PlannedFile> plan;
    for (const auto& file : set.files) {
        std::string target = file.physicalName;
        for (const auto& move : s.moves)
            if (text::equalsIgnoreCase(file.logicalName, move.logicalName))
                target = move.physicalName;
        plan.push_back({&file, resolvedPath(target, ctx.instance())});
    }
    return plan;
}

// 3257 for each volume that cannot take the files the plan puts on it (a file being replaced
// gives its own size back).
void spaceProblems(ExecContext& ctx, const std::vector<PlannedFile>& plan,
                   std::vector<SqlError>& problems)
{
    struct Need
    {
        uint64_t bytes = 0;
        int64_t available = 0;
    };
    std::map<std::string, Need> needs;
    for (const auto& planned : plan) {
        const std::optional<storage::Volume> volume = storage::volumeOf(planned.target);
        if (!volume)
            continue;
        Need& need = needs[volume->mountPoint];
        need.available = ctx.faults().volumeFreeBytes().value_or(volume->availableBytes);
        std::error_code ec;
        uint64_t existing = 0;
        if (fs::is_regular_file(planned.target, ec)) {
            const auto size = fs::file_size(planned.target, ec);
            existing = ec ? 0 : static_cast<uint64_t>(size);
        }
        if (planned.file->sizeBytes > existing)
            need.bytes += planned.file->sizeBytes - existing;
    }
    for (const auto& [mountPoint, need] : needs)
        if (need.bytes > 0 && static_cast<int64_t>(need.bytes) > need.available)
            problems.push_back(
                messages::insufficientFreeSpace(mountPoint, need.bytes, need.available));
}

// The problems SQL Server finds while planning, one or two messages per file; empty when none.
std::vector<SqlError> planningProblems(ExecContext& ctx, const std::vector<PlannedFile>& plan,
                                       const storage::Database* target, bool replace)
{
    std::vector<SqlError> problems;
    for (size_t i = 0; i < plan.size(); ++i) {
        const auto& planned = plan[i];
        const std::string path = planned.target.string();
        const std::string& logical = planned.file->logicalName;
        std::error_code ec;
        if (!fs::is_directory(planned.target.parent_path(), ec)) {
            problems.push_back(errors::directoryLookupFailed(path, PathNotFound));
            problems.push_back(messages::cannotRestoreFile(logical, path, 3));
            continue;
        }
        if (fs::is_directory(planned.target, ec)) {
            problems.push_back(errors::createFileFailed(path, osErrorText(AccessDenied)));
            problems.push_back(messages::cannotRestoreFile(logical, path, 3));
            continue;
        }
        const auto* owner = ctx.instance().ownerOfPath(planned.target);
        if (owner && (!target || owner->databaseId != target->databaseId)) {
            problems.push_back(messages::fileInUse(path, owner->name));
            problems.push_back(messages::cannotRestoreFile(logical, path));
            continue;
        }
        if (!owner && !replace && fs::exists(planned.target, ec)) {
            problems.push_back(messages::cannotRestoreOverExisting(logical, path));
            continue;
        }
        for (size_t j = 0; j < i; ++j) {
            if (normalisedForCompare(plan[j].target) == normalisedForCompare(planned.target)) {
                problems.push_back(messages::fileClaimedTwice(path, plan[j].file->logicalName,
                                                              plan[j].file->fileId, logical,
                                                              planned.file->fileId));
                break;
            }
        }
    }
    if (problems.empty())
        spaceProblems(ctx, plan, problems);
    return problems;
}

bool sameDatabase(const BackupSet& set, const storage::Database& db)
{
    return text::equalsIgnoreCase(set.databaseName, db.name) && set.familyGuid == db.familyGuid;
}

// RESTORE DATABASE x WITH RECOVERY (no device): brings a database left RESTORING online.
void recoverOnly(const sql::RestoreStatement& s, ExecContext& ctx)
{
    const auto started = std::chrono::steady_clock::now();
    storage::Database* db = ctx.instance().find(s.database);
    if (!ctx.session().sysadmin)
        failStatement(
            ctx, db ? messages::restorePermission(db->name) : messages::createDatabasePermission(),
            statementName);
    if (!db)
        failStatement(
            ctx,
            SqlError(3118, 16, 1,
                     "The database \"" + s.database +
                         "\" does not exist. RESTORE can only create a database when restoring "
                         "either a full backup or a file backup of the primary file."),
            statementName);
    // A restore that did not finish left nothing to recover: only a whole restore helps.
    if (db->state == storage::DatabaseState::Restoring && db->restoreInterrupted)
        failStatement(ctx,
                      SqlError(4333, 16, 1,
                               "The database cannot be recovered because the log was not "
                               "restored."),
                      statementName);
    if (db->state == storage::DatabaseState::Restoring && s.recovery) {
        db->state = storage::DatabaseState::Online;
        ctx.instance().save(*db);
    } else if (db->state != storage::DatabaseState::Restoring) {
        failStatement(
            ctx,
            SqlError(
                3117, 16, 4,
                "The log or differential backup cannot be restored because no files are ready to "
                "rollforward."),
            statementName);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ctx.sendInfo(3014, messages::successfullyProcessed(statementName, 0, seconds));
}

} // namespace

void executeRestore(const sql::RestoreStatement& s, ExecContext& ctx)
{
    if (s.disks.empty())
        return recoverOnly(s, ctx);
    const auto started = std::chrono::steady_clock::now();

    const storage::Database* target = ctx.instance().find(s.database);
    if (!ctx.session().sysadmin)
        failStatement(ctx,
                      target ? messages::restorePermission(target->name)
                             : messages::createDatabasePermission(),
                      statementName);

    checkOptionValues(ctx, s.transfer, s.file, statementName);
    const std::string device = resolveBackupDevice(ctx, s.disks);
    const BackupMedia media = readBackupDevice(ctx, device, statementName);
    checkMediaName(ctx, media, s.mediaName, device, statementName);
    const BackupSet& set = selectBackupSet(ctx, media, s.file, device, statementName);
    // A log backup holds no data file: RESTORE DATABASE cannot start from one.
    if (set.backupType == 2)
        failStatement(ctx, messages::setMadeByOtherStatement(device, "BACKUP LOG"), statementName);

    if (text::equalsIgnoreCase(s.database, "tempdb"))
        failStatement(ctx, messages::tempdbNotAllowed(), statementName);
    if (text::equalsIgnoreCase(s.database, "master"))
        failStatement(
            ctx,
            SqlError(
                3108, 16, 1,
                "To restore the master database, the server must be running in single-user mode. "
                "For information about starting in single-user mode, see \"How to: Start an "
                "Instance of SQL Server (sqlservr.exe)\" in Books Online."),
            statementName);
    if (target) {
        if (text::equalsIgnoreCase(ctx.session().database, target->name))
            failStatement(ctx, messages::inUseByThisSession("RESTORE", target->name),
                          statementName);
        if (ctx.inUseByOtherSessions(target->name))
            failStatement(ctx, messages::exclusiveAccess(), statementName);
        if (!s.replace && !sameDatabase(set, *target))
            failStatement(ctx, messages::differentDatabase(target->name), statementName);
        // Restoring over a database whose log holds work not backed up would lose it.
        if (!s.replace && target->recoveryModel != storage::RecoveryModel::Simple &&
            target->logChainStarted && target->logTailPending)
            failStatement(ctx, messages::tailNotBackedUp(target->name), statementName);
    }

    // Checksums are verified whenever the set has them, unless NO_CHECKSUM.
    if (s.checksum == true && !set.checksums)
        failStatement(ctx, messages::restoreWithoutChecksums(), statementName);
    std::optional<SetImage> image;
    try {
        image.emplace(device, set);
    } catch (const storage::FormatError&) {
        failStatement(ctx, messages::mediaIncorrectlyFormed(device), statementName);
    } catch (const std::system_error& e) {
        failStatement(ctx,
                      messages::cannotOpenBackupDevice(device, windowsErrorFor(e.code(), device)),
                      statementName);
    }
    // The set's checksum is checked as its data is read: a damaged set stops the copy part-way,
    // once the target has been taken over (below).
    const bool damaged = s.checksum != false && failsItsChecksum(set, image->bytes());

    const auto plan = planFiles(ctx, s, set);
    const auto problems = planningProblems(ctx, plan, target, s.replace);
    if (!problems.empty()) {
        for (const auto& problem : problems)
            ctx.sendError(problem);
        failStatement(ctx, messages::planningProblems(), statementName);
    }

    storage::Database restored;
    try {
        if (!damaged)
            restored = storage::deserializeDatabase(image->bytes());
    } catch (const storage::FormatError&) {
        failStatement(ctx, messages::mediaIncorrectlyFormed(device), statementName);
    }
    image.reset();
    const bool existed = target != nullptr;
    restored.name = existed ? target->name : s.database;
    restored.state =
        s.recovery ? storage::DatabaseState::Online : storage::DatabaseState::Restoring;
    // The restored full backup is the base of a new log chain, with nothing to back up yet.
    restored.logChainStarted = restored.recoveryModel != storage::RecoveryModel::Simple;
    restored.logTailPending = false;
    restored.files.clear();
    for (const auto& planned : plan)
        restored.files.push_back(
            {planned.file->fileId, planned.file->isLog, planned.file->logicalName, planned.target,
             std::max<int64_t>(1, static_cast<int64_t>(planned.file->sizeBytes) /
                                      storage::pageBytes)});
    const auto fileFailed = [&](const std::system_error& e) {
        const fs::path& failed = plan.front().target;
        ctx.sendError(errors::createFileFailed(failed.string(),
                                               osErrorText(windowsErrorFor(e.code(), failed))));
        ctx.sendError(messages::cannotRestoreFile(plan.front().file->logicalName, failed.string()));
        failStatement(ctx, messages::planningProblems(), statementName);
    };

    // While the data is copied the target is RESTORING, on disk too: a restore the client
    // cancels or drops, or a server that stops meanwhile, leaves it so, as SQL Server does, until
    // a RESTORE completes over it. A new database is registered so at the start.
    int targetId = existed ? target->databaseId : 0;
    try {
        if (existed) {
            storage::Database* over = ctx.instance().findById(targetId);
            over->state = storage::DatabaseState::Restoring;
            over->restoreInterrupted = true; // until the restored database replaces it
            ctx.instance().saveSettings(*over, false);
        } else {
            storage::Database placeholder = storage::makeEmptyDatabase(s.database);
            placeholder.state = storage::DatabaseState::Restoring;
            placeholder.restoreInterrupted = true;
            placeholder.familyGuid = restored.familyGuid;
            placeholder.collation = restored.collation;
            placeholder.files = restored.files;
            targetId = ctx.instance().add(std::move(placeholder)).databaseId;
        }
        ctx.instance().flushDirty();
    } catch (const std::system_error& e) {
        fileFailed(e);
    }
    restored.databaseId = targetId;
    target = nullptr; // may change while the lock is released

    SteppedProgress progress(ctx, s.stats, durationForPages(set.totalPages()));
    if (damaged) {
        // As SQL Server: the old content is gone and the target stays RESTORING.
        if (!progress.advanceTo(50))
            return;
        failStatement(ctx, messages::backupSetDamaged(), statementName);
    }
    if (!progress.advanceTo(100))
        return;

    // Another session may have dropped or started using the database meanwhile.
    const storage::Database* now = ctx.instance().findById(targetId);
    if (!now || !text::equalsIgnoreCase(now->name, s.database) ||
        ctx.inUseByOtherSessions(now->name))
        failStatement(ctx, messages::exclusiveAccess(), statementName);
    if (!planningProblems(ctx, plan, now, s.replace).empty())
        failStatement(ctx, messages::planningProblems(), statementName);

    try {
        ctx.instance().replace(targetId, std::move(restored));
    } catch (const std::system_error& e) {
        fileFailed(e);
    }

    const std::string databaseName = ctx.instance().findById(targetId)->name;
    storage::RestoredSet restoredSet;
    restoredSet.position = set.position;
    restoredSet.type = set.backupType == 5 ? 'I' : 'D';
    restoredSet.name = set.name;
    restoredSet.userName = set.userName;
    restoredSet.databaseName = set.databaseName;
    restoredSet.serverName = set.serverName;
    restoredSet.machineName = set.machineName;
    restoredSet.startDate = set.startDate;
    restoredSet.finishDate = set.finishDate;
    storage::recordRestore(ctx.instance(), restoredSet,
                           {databaseName, ctx.session().login, s.replace, s.recovery});
    // The restored pages are the backed-up ones, a damaged page included.
    if (set.damagedPages)
        ctx.faults().markDamaged(databaseName);
    else
        ctx.faults().clearDamaged(databaseName);
    for (const auto& file : set.files)
        ctx.sendProgress(4035, messages::processedPages(file.pages, databaseName, file.logicalName,
                                                        set.position));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ctx.sendInfo(3014, messages::successfullyProcessed(statementName, set.totalPages(), seconds));
}

} // namespace sandbox::maintenance
