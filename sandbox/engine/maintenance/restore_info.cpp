// RESTORE HEADERONLY | FILELISTONLY | VERIFYONLY | LABELONLY FROM DISK = N'...' [WITH FILE = n]
#include "engine/api/server_version.h"
#include "engine/exec/values.h"
#include "engine/maintenance/backup_device.h"
#include "engine/maintenance/maintenance.h"
#include "engine/maintenance/messages.h"
#include "engine/maintenance/os_errors.h"
#include "engine/storage/serialization.h"

#include <string>
#include <vector>

namespace sandbox::maintenance {

namespace {

using Kind = sql::RestoreInfoStatement::Kind;
using Guid = std::array<uint8_t, 16>;

std::string statementNameFor(Kind kind)
{
    switch (kind) {
    case Kind::FileListOnly:
        return "RESTORE FILELIST";
    case Kind::HeaderOnly:
        return "RESTORE HEADERONLY";
    case Kind::VerifyOnly:
        return "VERIFY DATABASE";
    case Kind::LabelOnly:
        return "RESTORE LABELONLY";
    }
    return "RESTORE";
}

Column nvarcharColumn(const char* name, int length, bool nullable = true)
{
    return Column{name, SqlType::NVarChar, length, 0, 0, nullable};
}
Column typed(const char* name, SqlType type, bool nullable = true)
{
    return Column{name, type, 0, 0, 0, nullable};
}
Column numeric(const char* name, int precision, bool nullable = true)
{
    return Column{name, SqlType::Decimal, 0, precision, 0, nullable};
}
Column varbinary(const char* name, int length)
{
    return Column{name, SqlType::VarBinary, length, 0, 0, true};
}

Value text(const std::string& s)
{
    return s.empty() ? Value{} : Value{s};
}
Value integer(int64_t v)
{
    return Value{v};
}
Value guid(const Guid& g)
{
    return Value{std::string(reinterpret_cast<const char*>(g.data()), g.size())};
}
// A GUID derived from another, so the same backup always reports the same identifiers.
Guid derivedGuid(Guid g, uint8_t salt)
{
    g[15] = static_cast<uint8_t>(g[15] ^ salt);
    g[14] = static_cast<uint8_t>(g[14] + salt);
    return g;
}

std::vector<Column> headerColumns()
{
    return {
        nvarcharColumn("BackupName", 128),
        nvarcharColumn("BackupDescription", 255),
        typed("BackupType", SqlType::SmallInt),
        typed("ExpirationDate", SqlType::DateTime),
        typed("Compressed", SqlType::Bit),
        typed("Position", SqlType::SmallInt),
        typed("DeviceType", SqlType::TinyInt),
        nvarcharColumn("UserName", 128),
        nvarcharColumn("ServerName", 128),
        nvarcharColumn("DatabaseName", 128),
        typed("DatabaseVersion", SqlType::Int),
        typed("DatabaseCreationDate", SqlType::DateTime),
        numeric("BackupSize", 20),
        numeric("FirstLSN", 25),
        numeric("LastLSN", 25),
        numeric("CheckpointLSN", 25),
        numeric("DatabaseBackupLSN", 25),
        typed("BackupStartDate", SqlType::DateTime),
        typed("BackupFinishDate", SqlType::DateTime),
        typed("SortOrder", SqlType::SmallInt),
        typed("CodePage", SqlType::SmallInt),
        typed("UnicodeLocaleId", SqlType::Int),
        typed("UnicodeComparisonStyle", SqlType::Int),
        typed("CompatibilityLevel", SqlType::TinyInt),
        typed("SoftwareVendorId", SqlType::Int),
        typed("SoftwareVersionMajor", SqlType::Int),
        typed("SoftwareVersionMinor", SqlType::Int),
        typed("SoftwareVersionBuild", SqlType::Int),
        nvarcharColumn("MachineName", 128),
        typed("Flags", SqlType::Int),
        typed("BindingID", SqlType::UniqueIdentifier),
        typed("RecoveryForkID", SqlType::UniqueIdentifier),
        nvarcharColumn("Collation", 128),
        typed("FamilyGUID", SqlType::UniqueIdentifier),
        typed("HasBulkLoggedData", SqlType::Bit),
        typed("IsSnapshot", SqlType::Bit),
        typed("IsReadOnly", SqlType::Bit),
        typed("IsSingleUser", SqlType::Bit),
        typed("HasBackupChecksums", SqlType::Bit),
        typed("IsDamaged", SqlType::Bit),
        typed("BeginsLogChain", SqlType::Bit),
        typed("HasIncompleteMetaData", SqlType::Bit),
        typed("IsForceOffline", SqlType::Bit),
        typed("IsCopyOnly", SqlType::Bit),
        typed("FirstRecoveryForkID", SqlType::UniqueIdentifier),
        numeric("ForkPointLSN", 25),
        nvarcharColumn("RecoveryModel", 60),
        numeric("DifferentialBaseLSN", 25),
        typed("DifferentialBaseGUID", SqlType::UniqueIdentifier),
        nvarcharColumn("BackupTypeDescription", 60),
        typed("BackupSetGUID", SqlType::UniqueIdentifier),
        typed("CompressedBackupSize", SqlType::BigInt),
        typed("containment", SqlType::TinyInt, false),
        nvarcharColumn("KeyAlgorithm", 32),
        varbinary("EncryptorThumbprint", 20),
        nvarcharColumn("EncryptorType", 32),
    };
}

// The backed-up database's recovery model, as HEADERONLY reports it.
std::string recoveryModelOf(const BackupSet& set)
{
    if (set.recoveryModel != 0)
        return storage::recoveryModelDescription(
            static_cast<storage::RecoveryModel>(set.recoveryModel));
    try { // sets of format 1 carry their image
        return storage::recoveryModelDescription(
            storage::deserializeDatabase(set.databaseBytes).recoveryModel);
    } catch (const storage::FormatError&) {
        return "FULL";
    }
}

std::vector<Value> headerRow(const BackupSet& set)
{
    const auto size = static_cast<int64_t>(set.backupSizeBytes());
    const int flags = 512 | (set.checksums ? 16 : 0) | (set.copyOnly ? 1024 : 0);
    return {
        text(set.name),
        text(set.description),
        integer(set.backupType),
        Value{},
        integer(0),
        integer(set.position),
        integer(2),
        text(set.userName),
        text(set.serverName),
        text(set.databaseName),
        integer(set.databaseVersion),
        Value{set.databaseCreationDate},
        integer(size),
        integer(static_cast<int64_t>(set.firstLsn)),
        integer(static_cast<int64_t>(set.lastLsn)),
        integer(static_cast<int64_t>(set.checkpointLsn)),
        integer(static_cast<int64_t>(set.databaseBackupLsn)),
        Value{set.startDate},
        Value{set.finishDate},
        integer(0),
        integer(0),
        integer(2052),
        integer(196609),
        integer(server_version::CompatibilityLevel),
        integer(4608),
        integer(server_version::Major),
        integer(server_version::Minor),
        integer(server_version::Build),
        text(set.machineName),
        integer(flags),
        guid(derivedGuid(set.familyGuid, 0x11)),
        guid(derivedGuid(set.familyGuid, 0x22)),
        text(set.collation),
        guid(set.familyGuid),
        integer(0),
        integer(0),
        integer(0),
        integer(0),
        integer(set.checksums ? 1 : 0),
        integer(0),
        integer(0),
        integer(0),
        integer(0),
        integer(set.copyOnly ? 1 : 0),
        guid(derivedGuid(set.familyGuid, 0x22)),
        Value{},
        text(recoveryModelOf(set)),
        Value{},
        Value{},
        text(set.backupType == 5   ? "Database Differential"
             : set.backupType == 2 ? "Transaction Log"
                                   : "Database"),
        guid(set.backupSetGuid),
        integer(size),
        integer(0),
        Value{},
        Value{},
        Value{},
    };
}

std::vector<Column> fileListColumns()
{
    return {
        nvarcharColumn("LogicalName", 128, false),
        nvarcharColumn("PhysicalName", 260, false),
        nvarcharColumn("Type", 1, false),
        nvarcharColumn("FileGroupName", 128),
        numeric("Size", 20, false),
        numeric("MaxSize", 20, false),
        typed("FileId", SqlType::BigInt, false),
        numeric("CreateLSN", 25, false),
        numeric("DropLSN", 25),
        typed("UniqueId", SqlType::UniqueIdentifier, false),
        numeric("ReadOnlyLSN", 25),
        numeric("ReadWriteLSN", 25),
        typed("BackupSizeInBytes", SqlType::BigInt, false),
        typed("SourceBlockSize", SqlType::Int, false),
        typed("FileGroupId", SqlType::Int, false),
        typed("LogGroupGUID", SqlType::UniqueIdentifier),
        numeric("DifferentialBaseLSN", 25),
        typed("DifferentialBaseGUID", SqlType::UniqueIdentifier),
        typed("IsReadOnly", SqlType::Bit, false),
        typed("IsPresent", SqlType::Bit, false),
        varbinary("TDEThumbprint", 32),
        nvarcharColumn("SnapshotURL", 360),
    };
}

std::vector<Value> fileListRow(const BackupSet& set, const BackupFileEntry& file)
{
    const int64_t maxSize = file.isLog ? 2199023255552ll : 35184372080640ll;
    return {
        Value{file.logicalName},
        Value{file.physicalName},
        Value{std::string(file.isLog ? "L" : "D")},
        file.isLog ? Value{} : Value{std::string("PRIMARY")},
        integer(static_cast<int64_t>(file.sizeBytes)),
        integer(maxSize),
        integer(file.fileId),
        integer(0),
        integer(0),
        guid(derivedGuid(set.familyGuid, static_cast<uint8_t>(0x40 + file.fileId))),
        integer(0),
        integer(0),
        integer(static_cast<int64_t>(file.pages * 8192)),
        integer(4096),
        integer(file.isLog ? 0 : 1),
        Value{},
        integer(0),
        guid(Guid{}),
        integer(0),
        integer(1),
        Value{},
        Value{},
    };
}

std::vector<Column> labelColumns()
{
    return {
        nvarcharColumn("MediaName", 128),
        typed("MediaSetId", SqlType::UniqueIdentifier),
        typed("FamilyCount", SqlType::Int),
        typed("FamilySequenceNumber", SqlType::Int),
        typed("MediaFamilyId", SqlType::UniqueIdentifier),
        typed("MediaSequenceNumber", SqlType::Int),
        typed("MediaLabelPresent", SqlType::TinyInt),
        nvarcharColumn("MediaDescription", 255),
        nvarcharColumn("SoftwareName", 128),
        typed("SoftwareVendorId", SqlType::Int),
        typed("MediaDate", SqlType::DateTime),
        typed("Mirror_Count", SqlType::Int),
        typed("IsCompressed", SqlType::Bit),
    };
}

std::vector<Value> labelRow(const BackupMedia& media)
{
    const Guid base = media.sets.empty() ? Guid{} : media.sets.front().backupSetGuid;
    const DateTimeValue date =
        media.sets.empty() ? storage::currentDateTime() : media.sets.front().startDate;
    const auto optionalText = [](const std::optional<std::string>& value) {
        return value ? Value{*value} : Value{};
    };
    return {optionalText(media.mediaName),
            guid(derivedGuid(base, 0x51)),
            integer(1),
            integer(1),
            guid(derivedGuid(base, 0x52)),
            integer(1),
            integer(0),
            optionalText(media.mediaDescription),
            text("Microsoft SQL Server"),
            integer(4608),
            Value{date},
            integer(1),
            integer(0)};
}

void sendResult(ExecContext& ctx, std::vector<Column> columns,
                const std::vector<std::vector<Value>>& rows)
{
    exec::nullableWhereNull(columns, rows);
    ctx.sink().beginResult(columns);
    for (const auto& row : rows)
        ctx.sink().row(row);
    ctx.setRowCount(rows.size());
}

} // namespace

void executeRestoreInfo(const sql::RestoreInfoStatement& s, ExecContext& ctx)
{
    const std::string statementName = statementNameFor(s.kind);
    if (!ctx.session().sysadmin)
        failStatement(ctx, messages::createDatabasePermission(), statementName);
    checkOptionValues(ctx, s.transfer, s.file, statementName);
    const std::string device = resolveBackupDevice(ctx, s.disks);
    const BackupMedia media = readBackupDevice(ctx, device, statementName);
    checkMediaName(ctx, media, s.mediaName, device, statementName);

    switch (s.kind) {
    case Kind::HeaderOnly: {
        std::vector<std::vector<Value>> rows;
        if (s.file) {
            rows.push_back(headerRow(selectBackupSet(ctx, media, *s.file, device, statementName)));
        } else {
            for (const auto& set : media.sets)
                rows.push_back(headerRow(set));
        }
        sendResult(ctx, headerColumns(), rows);
        break;
    }
    case Kind::FileListOnly: {
        const BackupSet& set =
            selectBackupSet(ctx, media, s.file.value_or(1), device, statementName);
        std::vector<std::vector<Value>> rows;
        for (const auto& file : set.files)
            rows.push_back(fileListRow(set, file));
        sendResult(ctx, fileListColumns(), rows);
        break;
    }
    case Kind::VerifyOnly: {
        const BackupSet& set =
            selectBackupSet(ctx, media, s.file.value_or(1), device, statementName);
        if (s.checksum == true && !set.checksums)
            failStatement(ctx, messages::restoreWithoutChecksums(), statementName);
        try {
            const SetImage image(device, set);
            if (s.checksum != false && failsItsChecksum(set, image.bytes()))
                failStatement(ctx, messages::backupSetDamaged(), statementName);
            storage::checkDatabase(image.bytes());
        } catch (const storage::FormatError&) {
            failStatement(ctx, messages::mediaIncorrectlyFormed(device), statementName);
        } catch (const std::system_error& e) {
            failStatement(
                ctx, messages::cannotOpenBackupDevice(device, windowsErrorFor(e.code(), device)),
                statementName);
        }
        ctx.sendInfo(3262, messages::backupSetValid(set.position));
        break;
    }
    case Kind::LabelOnly:
        sendResult(ctx, labelColumns(), {labelRow(media)});
        break;
    }
}

} // namespace sandbox::maintenance
