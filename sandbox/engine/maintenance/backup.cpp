// BACKUP DATABASE x TO DISK = N'...' [WITH NOINIT | INIT, FORMAT, STATS = n, NAME = ..., ...]
#include "engine/maintenance/backup_device.h"
#include "engine/maintenance/backup_file.h"
#include "engine/maintenance/damage.h"
#include "engine/maintenance/maintenance.h"
#include "engine/maintenance/messages.h"
#include "engine/maintenance/os_errors.h"
#include "engine/maintenance/progress.h"
#include "engine/maintenance/server_identity.h"
#include "engine/storage/file_size.h"
#include "engine/storage/serialization.h"

#include <chrono>
#include <random>
#include <system_error>

namespace sandbox::maintenance {

namespace {

std::array<uint8_t, 16> randomGuid()
{
    std::random_device random;
    std::array<uint8_t, 16> guid{};
    for (auto& b : guid)
        b = static_cast<uint8_t>(random());
    return guid;
}

// The media already on the device: kept and appended to unless INIT or FORMAT. A device that
// holds something other than a backup can only be overwritten with FORMAT.
BackupMedia existingMedia(ExecContext& ctx, const sql::BackupStatement& s, const std::string& path,
                          const std::string& statementName)
{
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    const auto size = exists ? std::filesystem::file_size(path, ec) : 0;
    if (!exists || ec || size == 0 || s.format) {
        BackupMedia fresh; // formatted now: the statement names the media
        fresh.mediaName = s.mediaName;
        fresh.mediaDescription = s.mediaDescription;
        return fresh;
    }
    BackupMedia media;
    try {
        media = readBackupMedia(path);
    } catch (const std::system_error&) {
        BackupMedia fresh; // unreadable: written anew, as before
        fresh.mediaName = s.mediaName;
        fresh.mediaDescription = s.mediaDescription;
        return fresh;
    } catch (const storage::FormatError&) {
        failStatement(ctx, messages::mediaIncorrectlyFormed(path), statementName);
    }
    if (!s.skip) // SKIP leaves the media header unchecked
        checkMediaName(ctx, media, s.mediaName, path, statementName);
    if (s.init)
        media.sets.clear(); // the media header stays
    return media;
}

BackupSet describeSet(const storage::Database& db, const sql::BackupStatement& s,
                      const ExecContext& ctx)
{
    BackupSet set;
    // A differential holds the whole database here too; HEADERONLY still reports its type.
    set.backupType = s.log ? 2 : s.differential ? 5 : 1;
    set.name = s.name.value_or(std::string());
    set.description = s.description.value_or(std::string());
    set.userName = ctx.session().login;
    set.serverName = ctx.serverName();
    set.machineName = machineName();
    set.databaseName = db.name;
    set.databaseCreationDate = db.createDate;
    set.startDate = storage::currentDateTime();
    set.collation = db.collation;
    set.familyGuid = db.familyGuid;
    set.backupSetGuid = randomGuid();
    set.copyOnly = s.copyOnly;
    set.checksums = s.checksum;
    set.recoveryModel = static_cast<uint8_t>(db.recoveryModel);
    // The image itself is written at the end, straight into the file.
    const int64_t dataPages = storage::usedDataPages(storage::serializedSize(db));
    for (const auto& file : db.files) {
        if (s.log && !file.isLog)
            continue; // a log backup holds the log only
        BackupFileEntry entry;
        entry.fileId = file.fileId;
        entry.isLog = file.isLog;
        entry.logicalName = file.logicalName;
        entry.physicalName = file.physicalPath.string();
        const int64_t used = file.isLog ? storage::logUsedPages : dataPages;
        entry.pages = static_cast<uint64_t>(used);
        // The file's allocated size, which holds its used pages.
        entry.sizeBytes =
            static_cast<uint64_t>(std::max(file.sizePages, used) * storage::pageBytes);
        set.files.push_back(std::move(entry));
    }
    return set;
}

void assignLsns(BackupSet& set)
{
    // Increasing with the position, in the shape SQL Server's numeric(25,0) LSNs have.
    const uint64_t base = (34 + static_cast<uint64_t>(set.position)) * 1000000000000000ull;
    set.firstLsn = base + 16000001;
    set.lastLsn = base + 18400001;
    set.checkpointLsn = set.firstLsn;
    set.databaseBackupLsn = set.position > 1 ? base - 1000000000000000ull + 16000001 : 0;
}

} // namespace

void executeBackup(const sql::BackupStatement& s, ExecContext& ctx)
{
    const std::string statementName = s.log ? "BACKUP LOG" : "BACKUP DATABASE";
    const auto started = std::chrono::steady_clock::now();

    const storage::Database* db = ctx.instance().find(s.database);
    if (!db)
        failStatement(ctx, errors::databaseMissing(s.database), statementName);
    if (!ctx.session().sysadmin)
        failStatement(ctx, errors::permissionDenied(statementName, db->name), statementName);
    if (db->databaseId == 2)
        failStatement(ctx, messages::tempdbNotAllowed(), statementName);
    if (db->state == storage::DatabaseState::Restoring)
        failStatement(ctx, errors::databaseRestoring(db->name), statementName);
    if (db->state != storage::DatabaseState::Online)
        failStatement(ctx, errors::databaseInaccessible(db->name), statementName);
    // The log chain: none under SIMPLE (4208), and under FULL / BULK_LOGGED only after a full
    // backup (4214).
    if (s.log && db->recoveryModel == storage::RecoveryModel::Simple)
        failStatement(ctx, messages::logBackupNotAllowed(statementName), statementName);
    if (s.log && !db->logChainStarted)
        failStatement(ctx, messages::noCurrentDatabaseBackup(), statementName);

    checkOptionValues(ctx, s.transfer, std::nullopt, statementName);

    // One data backup of a database at a time (a log backup may run beside it); a second one,
    // or a shrink, waits for the lock and fails with 3023 past the lock time-out.
    BulkOperationLock bulkLock(ctx, db->databaseId);
    if (!s.log) {
        const std::string name = db->name;
        db = nullptr;
        const auto taken = bulkLock.take();
        if (taken == BulkOperationLock::Outcome::Cancelled)
            return;
        if (taken == BulkOperationLock::Outcome::TimedOut)
            failStatement(ctx, messages::backupMustBeSerialized(), statementName);
        db = ctx.instance().find(name);
        if (!db)
            failStatement(ctx, errors::databaseMissing(name), statementName);
    }

    const std::string path = resolveBackupDevice(ctx, s.disks);
    if (const auto error = probeWritableFile(path))
        failStatement(ctx, messages::cannotOpenBackupDevice(path, *error), statementName);
    // The device stays open until the backup ends: another backup cannot open it meanwhile.
    if (!ctx.backupLocks().tryOpen(path))
        failStatement(ctx, messages::cannotOpenBackupDevice(path, SharingViolation), statementName);
    struct DeviceClose
    {
        BackupLocks& locks;
        const std::string& path;
        ~DeviceClose() { locks.close(path); }
    } deviceClose{ctx.backupLocks(), path};
    BackupMedia media = existingMedia(ctx, s, path, statementName);
    // CHECKSUM verifies each page's checksum as it is read: a damaged page stops the backup.
    // Without it the damage goes into the backup unnoticed and comes back with a restore.
    const bool damaged = ctx.faults().isDamaged(db->name);
    if (damaged && s.checksum) {
        const auto* dataFile = db->dataFile();
        failStatement(ctx,
                      messages::pageErrorDuringBackup(
                          db->name, dataFile ? dataFile->fileId : 1, damagedObjectOf(*db).page,
                          dataFile ? dataFile->physicalPath.string() : std::string()),
                      statementName);
    }

    // Described at the start; its image is taken again at the end, below.
    BackupSet set = describeSet(*db, s, ctx);
    set.position = static_cast<int>(media.sets.size()) + 1;
    set.damagedPages = damaged;
    const std::string databaseName = db->name;
    db = nullptr; // may be dropped while the lock is released

    SteppedProgress progress(ctx, s.stats, durationForPages(set.totalPages()));
    if (!progress.advanceTo(90))
        return;
    // SQL Server reports the data files before "100 percent processed." and the log after it.
    for (const auto& file : set.files)
        if (!file.isLog)
            ctx.sendProgress(4035, messages::processedPages(file.pages, databaseName,
                                                            file.logicalName, set.position));
    if (!progress.advanceTo(100))
        return;
    for (const auto& file : set.files)
        if (file.isLog)
            ctx.sendProgress(4035, messages::processedPages(file.pages, databaseName,
                                                            file.logicalName, set.position));

    // SQL Server's full backup holds the database as it was when the backup finished: what was
    // committed while it ran (the lock is released between steps) is in the set too.
    const storage::Database* atEnd = ctx.instance().find(databaseName);
    if (!atEnd)
        failStatement(ctx, errors::databaseMissing(databaseName), statementName);

    BackupMedia current = existingMedia(ctx, s, path, statementName);
    set.position = static_cast<int>(current.sets.size()) + 1;
    assignLsns(set);
    set.finishDate = storage::currentDateTime();
    set.recoveryModel = static_cast<uint8_t>(atEnd->recoveryModel);
    const uint64_t pages = set.totalPages();
    try {
        writeBackupMedia(path, current, path, set,
                         [&](storage::ByteWriter& out) { storage::writeDatabase(out, *atEnd); });
    } catch (const std::system_error& e) {
        failStatement(ctx, messages::writeFailed(path, windowsErrorFor(e.code(), path)),
                      statementName);
    } catch (const storage::FormatError&) {
        failStatement(ctx, messages::mediaIncorrectlyFormed(path), statementName);
    }

    // A full backup starts the log chain; a log backup takes the tail. COPY_ONLY changes neither.
    if (auto* backedUp = ctx.instance().find(databaseName); backedUp && !s.copyOnly) {
        if (s.log) {
            backedUp->logTailPending = false;
            ctx.instance().saveSettings(*backedUp, false);
        } else if (!s.differential && backedUp->recoveryModel != storage::RecoveryModel::Simple) {
            backedUp->logChainStarted = true;
            ctx.instance().saveSettings(*backedUp);
        }
    }

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ctx.sendInfo(3014, messages::successfullyProcessed(statementName, pages, seconds));
}

} // namespace sandbox::maintenance
