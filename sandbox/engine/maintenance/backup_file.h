#pragma once
// The sandbox's backup file (what BACKUP DATABASE ... TO DISK writes): backup sets, each holding
// what RESTORE HEADERONLY / FILELISTONLY report and the whole serialised database (its image), so
// a restore brings the tables and rows back.
//
// Format 2: the line "CORVANE-SANDBOX-BACKUP\n", the line "2\n", the sets' images one after
// another, the directory (u32 marker, the media names, u32 set count, per set u64 length and its
// description: what HEADERONLY reports, where its image lies, its checksum and which checksum
// that is), and last u64 offset of the directory and a u32 end marker. The header statements
// read the directory alone; images are written and read in pieces, never held whole.
// Format 1 ("1\n", u32 set count, per set marker, length and the description with the image
// inside, FNV-1a checksums, the media names last) is still read.

#include "engine/api/server_version.h"
#include "engine/storage/database.h"
#include "engine/storage/file_io.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox::storage {
class ByteWriter;
}

namespace sandbox::maintenance {

// Which checksum a set's streamChecksum is: FNV-1a over bytes (sets written in format 1) or
// storage::WordChecksum (since format 2).
enum class ChecksumKind : uint8_t
{
    Fnv1a = 0,
    Words = 1,
};

inline constexpr std::string_view backupFileMagic = "CORVANE-SANDBOX-BACKUP\n";

struct BackupFileEntry
{
    int fileId = 1;
    bool isLog = false;
    std::string logicalName;
    std::string physicalName; // the path at backup time
    uint64_t sizeBytes = 0;   // the file's size as the server reports it
    uint64_t pages = 0;       // 8 KB pages written for this file
};

struct BackupSet
{
    int position = 1;        // FILE = n
    int backupType = 1;      // 1 = full database, 5 = differential
    std::string name;        // NAME = ...
    std::string description; // DESCRIPTION = ...
    std::string userName;
    std::string serverName;
    std::string machineName;
    std::string databaseName;
    int databaseVersion = server_version::DatabaseVersion;
    DateTimeValue databaseCreationDate;
    DateTimeValue startDate;
    DateTimeValue finishDate;
    std::string collation;
    std::array<uint8_t, 16> familyGuid{};
    std::array<uint8_t, 16> backupSetGuid{};
    uint64_t firstLsn = 0;
    uint64_t lastLsn = 0;
    uint64_t checkpointLsn = 0;
    uint64_t databaseBackupLsn = 0;
    bool copyOnly = false;
    bool checksums = false;
    uint64_t streamChecksum = 0; // over the image, kept when `checksums`
    ChecksumKind checksumKind = ChecksumKind::Words;
    bool damagedPages = false; // taken without CHECKSUM from a damaged database
    // The database's recovery model (storage::RecoveryModel); 0 when the set does not say
    // (format 1: read from the image).
    uint8_t recoveryModel = 0;
    std::vector<BackupFileEntry> files; // data file first, then the log file
    // The image (storage::serializeDatabase of the database): held here when read from a
    // format 1 file or made in memory, else imageLength bytes at imageOffset of the file.
    std::string databaseBytes;
    uint64_t imageOffset = 0;
    uint64_t imageLength = 0;

    uint64_t totalPages() const;
    uint64_t backupSizeBytes() const; // what HEADERONLY calls BackupSize
};

struct BackupMedia
{
    // The media header's MEDIANAME / MEDIADESCRIPTION, set when the media was formatted.
    std::optional<std::string> mediaName;
    std::optional<std::string> mediaDescription;
    std::vector<BackupSet> sets; // in position order (1, 2, ...)
    const BackupSet* find(int position) const;
};

bool looksLikeBackupFile(std::string_view bytes);
// The checksum of an image by the kind given.
uint64_t streamChecksumOf(ChecksumKind kind, std::string_view image);
// A set that carries checksums and whose image no longer matches them.
bool failsItsChecksum(const BackupSet& set, std::string_view image);

// In memory: written in format 2 with every image from databaseBytes; read in either format,
// images into databaseBytes. Parsing throws storage::FormatError.
std::string serializeBackupMedia(const BackupMedia& media);
BackupMedia parseBackupMedia(std::string_view bytes);

// The media in a file, its images left where they are (format 1 files are small: read whole).
// Throws storage::FormatError when it is not a backup, std::system_error when it cannot be read.
BackupMedia readBackupMedia(const std::filesystem::path& path);

// A set's image as read from the file it is in: mapped, or its own bytes.
class SetImage
{
public:
    // Throws storage::FormatError when the file no longer holds it, std::system_error.
    SetImage(const std::filesystem::path& path, const BackupSet& set);
    std::string_view bytes() const { return m_bytes; }

private:
    std::optional<storage::MappedFile> m_file;
    std::string_view m_bytes;
};

// Writes `media` over `path` (temp file + fsync + rename): the images of its sets copied from
// `source` (the file the media was read from) or their databaseBytes, then `added`, whose image
// writeImage streams and whose offset, length and (with `checksums`) checksum are filled in.
// Throws std::system_error, storage::FormatError when `source` lost an image.
void writeBackupMedia(const std::filesystem::path& path, const BackupMedia& media,
                      const std::filesystem::path& source, BackupSet& added,
                      const std::function<void(storage::ByteWriter&)>& writeImage);

} // namespace sandbox::maintenance
