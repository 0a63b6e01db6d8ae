#pragma once
// The sandbox's backup file (what BACKUP DATABASE ... TO DISK writes): a media header followed by
// backup sets, each holding what RESTORE HEADERONLY / FILELISTONLY report and the whole
// serialised database, so a restore brings the tables and rows back.
//
// Layout: the line "CORVANE-SANDBOX-BACKUP\n", the line "1\n" (format version), u32 set count,
// then per set a u32 marker, u64 payload length and the payload (storage::ByteWriter encoding).

#include "engine/api/server_version.h"
#include "engine/storage/database.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox::maintenance {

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
    uint64_t streamChecksum = 0;        // over databaseBytes, kept when `checksums`
    bool damagedPages = false;          // taken without CHECKSUM from a damaged database
    std::vector<BackupFileEntry> files; // data file first, then the log file
    std::string databaseBytes;          // storage::serializeDatabase of the database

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
// The backup checksum of a set's stream (FNV-1a, 64 bits).
uint64_t streamChecksumOf(std::string_view bytes);
// A set that carries checksums and whose stream no longer matches them.
bool failsItsChecksum(const BackupSet& set);
std::string serializeBackupMedia(const BackupMedia& media);
BackupMedia parseBackupMedia(std::string_view bytes); // throws storage::FormatError

} // namespace sandbox::maintenance
