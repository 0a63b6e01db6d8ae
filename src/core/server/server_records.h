#pragma once

#include "core/text/server_path.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace corvane {

// A table of a database, identified by schema and name (two schemas may hold tables of one name).
struct TableInfo
{
    QString schema;
    QString name;
    bool isSystem = false; // sys.tables.is_ms_shipped

    bool operator==(const TableInfo&) const = default;
};

// Where one logical file of a backup goes on restore (RESTORE ... MOVE N'logical' TO N'physical').
struct FileRelocation
{
    QString logicalName;
    ServerPath physicalName;

    bool operator==(const FileRelocation&) const = default;
};

struct RestoreRequest
{
    QString database;
    ServerPath backupFile;
    int fileNumber = 1; // backup set position inside the file (WITH FILE = n)
    std::vector<FileRelocation> relocations;
    bool replace = false; // only when restoring over an existing database
    // SINGLE_USER WITH ROLLBACK IMMEDIATE before the restore and MULTI_USER after it, in the
    // restore's own batch: other sessions of the database are ended first.
    bool closeOtherConnections = false;
};

// A user session connected to a database (sys.dm_exec_sessions).
struct DatabaseSession
{
    int sessionId = 0;
    QString hostName;
    QString programName;
    QString loginName;

    bool operator==(const DatabaseSession&) const = default;
};

// Who may enter a database and whether it is usable (sys.databases). A field the server leaves
// NULL (user_access_desc of a database that is not online) is nothing.
struct DatabaseAccess
{
    QString name;                      // as sys.databases spells it
    std::optional<QString> userAccess; // user_access_desc: MULTI_USER, SINGLE_USER, RESTRICTED_USER
    std::optional<QString> state;      // state_desc: ONLINE, RESTORING, OFFLINE, ...
};

// One file of a database on the server (sys.master_files), its type as RESTORE
// FILELISTONLY writes it: 'D' data, 'L' log, 'S' FILESTREAM, 'F' full-text.
struct DatabaseFile
{
    int fileId = 0;
    QChar type;
    QString logicalName;
    ServerPath physicalName;

    bool operator==(const DatabaseFile&) const = default;
};

// sys.master_files.type (0 rows, 1 log, 2 FILESTREAM, 4 full-text) as a
// FILELISTONLY letter.
QChar fileTypeLetter(int masterFilesType); // defined with the database statements

// One row of RESTORE FILELISTONLY.
struct BackupFileEntry
{
    QString logicalName;
    ServerPath physicalName;
    QChar type;            // 'D' data, 'L' log, others as the server reports
    QString fileGroupName; // empty for the log
    qint64 size = 0;       // bytes
    qint64 fileId = 0;
};

// One row of RESTORE HEADERONLY (one per backup set in the file).
struct BackupSetHeader
{
    int position = 0; // the value for FILE = n
    QString backupName;
    int backupType = 0; // 1 = full database
    QString serverName;
    QString databaseName;
    QDateTime backupStartDate;
    QDateTime backupFinishDate;
    qint64 backupSize = 0;
    bool hasBackupChecksums = false;
    bool isCopyOnly = false;
};

// How a backup is taken beyond the full backup appended to its file.
struct BackupOptions
{
    // WITH CHECKSUM: pages verified as they are read, a checksum stored with the set. The
    // caller passes its settings' choice ([Backup] Checksum).
    bool checksum = true;
    bool copyOnly = false;
};

// Where the server puts a new database's files by default, each ending in a separator; empty
// when the server does not say (before the late-2015 updates).
struct DefaultFolders
{
    ServerPath data;
    ServerPath log;
};

// One volume that holds a database file, as sys.dm_os_volume_stats reports it.
struct VolumeSpace
{
    QString mountPoint;
    qint64 availableBytes = 0;
};

} // namespace corvane
