#include "engine/maintenance/backup_file.h"

#include "engine/storage/serialization.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sandbox::maintenance {

namespace {
constexpr std::string_view version1 = "1\n";
constexpr std::string_view version2 = "2\n";
constexpr size_t headerBytes = backupFileMagic.size() + 2;
constexpr size_t footerBytes = 8 + 4;
constexpr uint32_t setMarker = 0x54455342;       // "BSET"
constexpr uint32_t mediaMarker = 0x4944454D;     // "MEDI"
constexpr uint32_t directoryMarker = 0x52494442; // "BDIR"
constexpr uint32_t endMarker = 0x444E4542;       // "BEND"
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

// What HEADERONLY and FILELISTONLY report of a set, the same in both formats.
void writeDescription(storage::ByteWriter& w, const BackupSet& set)
{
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
}

BackupSet readDescription(storage::ByteReader& r)
{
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
    return set;
}

// Format 1: the description, the image, then (added later, absent in the oldest files) the
// checksum and the damage flag.
BackupSet readVersion1Set(std::string_view payload)
{
    storage::ByteReader r(payload);
    BackupSet set = readDescription(r);
    set.checksumKind = ChecksumKind::Fnv1a;
    set.databaseBytes = r.str();
    set.imageLength = set.databaseBytes.size();
    if (!r.atEnd()) {
        set.streamChecksum = r.u64();
        set.damagedPages = r.u8() != 0;
    }
    if (!r.atEnd())
        throw storage::FormatError("trailing bytes in backup set");
    return set;
}

// MEDIANAME and MEDIADESCRIPTION: which are present (bits 1 and 2), then both strings.
void readMediaNames(storage::ByteReader& r, BackupMedia& media)
{
    const uint8_t present = r.u8();
    std::string name = r.str();
    std::string description = r.str();
    if (present & 1)
        media.mediaName = std::move(name);
    if (present & 2)
        media.mediaDescription = std::move(description);
}

BackupMedia parseVersion1(std::string_view bytes)
{
    storage::ByteReader r(bytes.substr(headerBytes));
    BackupMedia media;
    for (uint32_t n = r.u32(); n > 0; --n) {
        if (r.u32() != setMarker)
            throw storage::FormatError("backup set marker missing");
        const uint64_t length = r.u64();
        if (length > bytes.size())
            throw storage::FormatError("backup set length out of range");
        media.sets.push_back(readVersion1Set(r.raw(static_cast<size_t>(length))));
    }
    if (!r.atEnd()) {
        if (r.u32() != mediaMarker)
            throw storage::FormatError("media header marker missing");
        readMediaNames(r, media);
    }
    if (!r.atEnd())
        throw storage::FormatError("trailing bytes after the last backup set");
    return media;
}

std::string directoryOf(const BackupMedia& media)
{
    storage::ByteWriter w;
    w.u32(directoryMarker);
    w.u8(static_cast<uint8_t>((media.mediaName ? 1 : 0) | (media.mediaDescription ? 2 : 0)));
    w.str(media.mediaName.value_or(std::string()));
    w.str(media.mediaDescription.value_or(std::string()));
    w.u32(static_cast<uint32_t>(media.sets.size()));
    for (const auto& set : media.sets) {
        storage::ByteWriter d;
        writeDescription(d, set);
        d.u64(set.imageOffset);
        d.u64(set.imageLength);
        d.u64(set.streamChecksum);
        d.u8(static_cast<uint8_t>(set.checksumKind));
        d.u8(set.damagedPages ? 1 : 0);
        d.u8(set.recoveryModel);
        w.str(d.bytes());
    }
    return w.take();
}

// The directory of a format 2 file; images must lie between the header and the directory.
BackupMedia parseDirectory(std::string_view directory, uint64_t imagesEnd)
{
    storage::ByteReader r(directory);
    if (r.u32() != directoryMarker)
        throw storage::FormatError("backup directory marker missing");
    BackupMedia media;
    readMediaNames(r, media);
    for (uint32_t n = r.u32(); n > 0; --n) {
        const uint32_t length = r.u32();
        storage::ByteReader d(r.raw(length));
        BackupSet set = readDescription(d);
        set.imageOffset = d.u64();
        set.imageLength = d.u64();
        set.streamChecksum = d.u64();
        const uint8_t kind = d.u8();
        if (kind > static_cast<uint8_t>(ChecksumKind::Words))
            throw storage::FormatError("unknown checksum kind");
        set.checksumKind = static_cast<ChecksumKind>(kind);
        set.damagedPages = d.u8() != 0;
        set.recoveryModel = d.u8();
        if (!d.atEnd())
            throw storage::FormatError("trailing bytes in backup set");
        if (set.imageOffset < headerBytes || set.imageOffset > imagesEnd ||
            set.imageLength > imagesEnd - set.imageOffset)
            throw storage::FormatError("backup image out of range");
        media.sets.push_back(std::move(set));
    }
    if (!r.atEnd())
        throw storage::FormatError("trailing bytes in the backup directory");
    return media;
}

uint64_t footerOffset(std::string_view footer, uint64_t fileSize)
{
    storage::ByteReader r(footer);
    const uint64_t offset = r.u64();
    if (r.u32() != endMarker || offset < headerBytes || offset > fileSize - footerBytes)
        throw storage::FormatError("backup file is truncated");
    return offset;
}

// An open file descriptor, closed on every way out.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string readAt(int fd, uint64_t offset, size_t length, const std::filesystem::path& path)
{
    std::string bytes(length, '\0');
    size_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), path.string());
        if (n == 0)
            throw storage::FormatError("backup file is truncated");
        done += static_cast<size_t>(n);
    }
    return bytes;
}
} // namespace

uint64_t streamChecksumOf(ChecksumKind kind, std::string_view image)
{
    return kind == ChecksumKind::Fnv1a ? storage::fnv1a(image) : storage::wordChecksum(image);
}

bool failsItsChecksum(const BackupSet& set, std::string_view image)
{
    return set.checksums && streamChecksumOf(set.checksumKind, image) != set.streamChecksum;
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
    BackupMedia placed = media;
    std::string out(backupFileMagic);
    out += version2;
    for (auto& set : placed.sets) {
        set.imageOffset = out.size();
        set.imageLength = set.databaseBytes.size();
        out += set.databaseBytes;
    }
    storage::ByteWriter footer;
    footer.u64(out.size());
    footer.u32(endMarker);
    out += directoryOf(placed);
    out += footer.bytes();
    return out;
}

BackupMedia parseBackupMedia(std::string_view bytes)
{
    if (!looksLikeBackupFile(bytes) || bytes.size() < headerBytes)
        throw storage::FormatError("not a sandbox backup file");
    const std::string_view version = bytes.substr(backupFileMagic.size(), 2);
    if (version == version1)
        return parseVersion1(bytes);
    if (version != version2 || bytes.size() < headerBytes + footerBytes)
        throw storage::FormatError("unsupported backup format version");
    const uint64_t directory = footerOffset(bytes.substr(bytes.size() - footerBytes), bytes.size());
    BackupMedia media =
        parseDirectory(bytes.substr(directory, bytes.size() - footerBytes - directory), directory);
    for (auto& set : media.sets)
        set.databaseBytes = std::string(bytes.substr(set.imageOffset, set.imageLength));
    return media;
}

BackupMedia readBackupMedia(const std::filesystem::path& path)
{
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0)
        throw std::system_error(errno, std::generic_category(), path.string());
    struct stat st
    {
    };
    if (::fstat(file.fd, &st) != 0)
        throw std::system_error(errno, std::generic_category(), path.string());
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size < headerBytes)
        throw storage::FormatError("not a sandbox backup file");
    const std::string header = readAt(file.fd, 0, headerBytes, path);
    if (!looksLikeBackupFile(header))
        throw storage::FormatError("not a sandbox backup file");
    if (header.substr(backupFileMagic.size()) == version1)
        return parseVersion1(storage::readFile(path));
    if (header.substr(backupFileMagic.size()) != version2 || size < headerBytes + footerBytes)
        throw storage::FormatError("unsupported backup format version");
    const uint64_t directory =
        footerOffset(readAt(file.fd, size - footerBytes, footerBytes, path), size);
    const std::string bytes =
        readAt(file.fd, directory, static_cast<size_t>(size - footerBytes - directory), path);
    return parseDirectory(bytes, directory);
}

SetImage::SetImage(const std::filesystem::path& path, const BackupSet& set)
{
    if (!set.databaseBytes.empty() || set.imageLength == 0) {
        m_bytes = set.databaseBytes;
        return;
    }
    m_file.emplace(path);
    const std::string_view all = m_file->bytes();
    if (set.imageOffset > all.size() || set.imageLength > all.size() - set.imageOffset)
        throw storage::FormatError("backup image out of range");
    m_bytes = all.substr(set.imageOffset, set.imageLength);
}

void writeBackupMedia(const std::filesystem::path& path, const BackupMedia& media,
                      const std::filesystem::path& source, BackupSet& added,
                      const std::function<void(storage::ByteWriter&)>& writeImage)
{
    storage::FileWriter out(path);
    out.write(backupFileMagic);
    out.write(version2);
    BackupMedia placed;
    placed.mediaName = media.mediaName;
    placed.mediaDescription = media.mediaDescription;
    for (const auto& set : media.sets) {
        const SetImage image(source, set);
        BackupSet kept = set;
        kept.databaseBytes.clear();
        kept.imageOffset = out.written();
        kept.imageLength = image.bytes().size();
        out.write(image.bytes());
        placed.sets.push_back(std::move(kept));
    }
    added.imageOffset = out.written();
    added.checksumKind = ChecksumKind::Words;
    storage::WordChecksum sum;
    storage::ByteWriter image([&](std::string_view chunk) {
        if (added.checksums)
            sum.update(chunk);
        out.write(chunk);
    });
    writeImage(image);
    image.flush();
    added.imageLength = image.size();
    added.streamChecksum = added.checksums ? sum.value() : 0;
    placed.sets.push_back(added);
    placed.sets.back().databaseBytes.clear();
    const uint64_t directory = out.written();
    out.write(directoryOf(placed));
    storage::ByteWriter footer;
    footer.u64(directory);
    footer.u32(endMarker);
    out.write(footer.bytes());
    out.commit();
}

} // namespace sandbox::maintenance
