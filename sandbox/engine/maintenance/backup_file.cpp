#include "engine/maintenance/backup_file.h"

#include "engine/storage/serialization.h"

namespace sandbox::maintenance {

namespace {
constexpr std::string_view formatVersion = "1\n";
constexpr uint32_t setMarker = 0x54455342;   // "BSET"
constexpr uint32_t mediaMarker = 0x4944454D; // "MEDI"
constexpr uint64_t pageSize = 8192;

void writeDate(storage::ByteWriter& w, DateTimeValue d)
{
    w.u32(static_cast<uint32_t>(d.days));
    w.u32(d.ticks);
}

DateTimeValue readDate(storage::ByteReader& r)
{
    DateTimeValue d;
    d.days = static_cast<int32_t>(r.u32());
    d.ticks = r.u32();
    return d;
}

void writeGuid(storage::ByteWriter& w, const std::array<uint8_t, 16>& guid)
{
    w.raw(std::string_view(reinterpret_cast<const char*>(guid.data()), guid.size()));
}

std::array<uint8_t, 16> readGuid(storage::ByteReader& r)
{
    std::array<uint8_t, 16> guid{};
    const auto bytes = r.raw(guid.size());
    for (size_t i = 0; i < guid.size(); ++i)
        guid[i] = static_cast<uint8_t>(bytes[i]);
    return guid;
}

std::string setPayload(const BackupSet& set)
{
    storage::ByteWriter w;
    w.u32(static_cast<uint32_t>(set.position));
    w.u32(static_cast<uint32_t>(set.backupType));
    w.str(set.name);
    w.str(set.description);
    w.str(set.userName);
    w.str(set.serverName);
    w.str(set.machineName);
    w.str(set.databaseName);
    w.u32(static_cast<uint32_t>(set.databaseVersion));
    writeDate(w, set.databaseCreationDate);
    writeDate(w, set.startDate);
    writeDate(w, set.finishDate);
    w.str(set.collation);
    writeGuid(w, set.familyGuid);
    writeGuid(w, set.backupSetGuid);
    w.u64(set.firstLsn);
    w.u64(set.lastLsn);
    w.u64(set.checkpointLsn);
    w.u64(set.databaseBackupLsn);
    w.u8(set.copyOnly ? 1 : 0);
    w.u8(set.checksums ? 1 : 0);
    w.u32(static_cast<uint32_t>(set.files.size()));
    for (const auto& file : set.files) {
        w.u32(static_cast<uint32_t>(file.fileId));
        w.u8(file.isLog ? 1 : 0);
        w.str(file.logicalName);
        w.str(file.physicalName);
        w.u64(file.sizeBytes);
        w.u64(file.pages);
    }
    w.str(set.databaseBytes);
    // Added later: files written before have no trailer and read as unchecked, undamaged.
    w.u64(set.streamChecksum);
    w.u8(set.damagedPages ? 1 : 0);
    return w.take();
}

BackupSet readSet(std::string_view payload)
{
    storage::ByteReader r(payload);
    BackupSet set;
    set.position = static_cast<int>(r.u32());
    set.backupType = static_cast<int>(r.u32());
    set.name = r.str();
    set.description = r.str();
    set.userName = r.str();
    set.serverName = r.str();
    set.machineName = r.str();
    set.databaseName = r.str();
    set.databaseVersion = static_cast<int>(r.u32());
    set.databaseCreationDate = readDate(r);
    set.startDate = readDate(r);
    set.finishDate = readDate(r);
    set.collation = r.str();
    set.familyGuid = readGuid(r);
    set.backupSetGuid = readGuid(r);
    set.firstLsn = r.u64();
    set.lastLsn = r.u64();
    set.checkpointLsn = r.u64();
    set.databaseBackupLsn = r.u64();
    set.copyOnly = r.u8() != 0;
    set.checksums = r.u8() != 0;
    for (uint32_t n = r.u32(); n > 0; --n) {
        BackupFileEntry file;
        file.fileId = static_cast<int>(r.u32());
        file.isLog = r.u8() != 0;
        file.logicalName = r.str();
        file.physicalName = r.str();
        file.sizeBytes = r.u64();
        file.pages = r.u64();
        set.files.push_back(std::move(file));
    }
    set.databaseBytes = r.str();
    if (!r.atEnd()) {
        set.streamChecksum = r.u64();
        set.damagedPages = r.u8() != 0;
    }
    if (!r.atEnd())
        throw storage::FormatError("trailing bytes in backup set");
    return set;
}
} // namespace

uint64_t streamChecksumOf(std::string_view bytes)
{
    return storage::fnv1a(bytes);
}

bool failsItsChecksum(const BackupSet& set)
{
    return set.checksums && streamChecksumOf(set.databaseBytes) != set.streamChecksum;
}

uint64_t BackupSet::totalPages() const
{
    uint64_t pages = 0;
    for (const auto& file : files)
        pages += file.pages;
    return pages;
}

uint64_t BackupSet::backupSizeBytes() const
{
    // Pages plus the set's own header pages, as a server's backup size includes its metadata.
    return (totalPages() + 3) * pageSize;
}

const BackupSet* BackupMedia::find(int position) const
{
    for (const auto& set : sets)
        if (set.position == position)
            return &set;
    return nullptr;
}

bool looksLikeBackupFile(std::string_view bytes)
{
    return bytes.substr(0, backupFileMagic.size()) == backupFileMagic;
}

std::string serializeBackupMedia(const BackupMedia& media)
{
    storage::ByteWriter w;
    w.raw(backupFileMagic);
    w.raw(formatVersion);
    w.u32(static_cast<uint32_t>(media.sets.size()));
    for (const auto& set : media.sets) {
        const std::string payload = setPayload(set);
        w.u32(setMarker);
        w.u64(payload.size());
        w.raw(payload);
    }
    // The media header's names follow the sets, only when there are any (older files end here).
    if (media.mediaName || media.mediaDescription) {
        w.u32(mediaMarker);
        w.u8(static_cast<uint8_t>((media.mediaName ? 1 : 0) | (media.mediaDescription ? 2 : 0)));
        w.str(media.mediaName.value_or(std::string()));
        w.str(media.mediaDescription.value_or(std::string()));
    }
    return w.take();
}

BackupMedia parseBackupMedia(std::string_view bytes)
{
    storage::ByteReader r(bytes);
    if (r.raw(backupFileMagic.size()) != backupFileMagic)
        throw storage::FormatError("not a sandbox backup file");
    if (r.raw(formatVersion.size()) != formatVersion)
        throw storage::FormatError("unsupported backup format version");
    BackupMedia media;
    for (uint32_t n = r.u32(); n > 0; --n) {
        if (r.u32() != setMarker)
            throw storage::FormatError("backup set marker missing");
        const uint64_t length = r.u64();
        if (length > bytes.size())
            throw storage::FormatError("backup set length out of range");
        media.sets.push_back(readSet(r.raw(static_cast<size_t>(length))));
    }
    if (!r.atEnd()) {
        if (r.u32() != mediaMarker)
            throw storage::FormatError("media header marker missing");
        const uint8_t present = r.u8();
        std::string name = r.str();
        std::string description = r.str();
        if (present & 1)
            media.mediaName = std::move(name);
        if (present & 2)
            media.mediaDescription = std::move(description);
    }
    if (!r.atEnd())
        throw storage::FormatError("trailing bytes after the last backup set");
    return media;
}

} // namespace sandbox::maintenance
