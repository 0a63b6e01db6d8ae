#pragma once
// Where a new account set's files go: the program directory's data folder,
// named after the database, as the server is handed them.

#include "core/outcome/outcome.h"
#include "core/server/server_records.h"
#include "core/text/server_path.h"

#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

inline const QString templateDataLogicalName = QStringLiteral("quvex_Data");
inline const QString templateLogLogicalName = QStringLiteral("quvex_Log");

// [quvex_Data] -> folder + name + ".mdf", [quvex_Log] -> folder + name +
// "_log.ldf".
std::vector<FileRelocation> templateRelocations(const QString& databaseName,
                                                const ServerPath& dataFolder);

// Where each file of a backup set goes when it becomes a new database: the first data file to
// folder + name + ".mdf", the first log to "_log.ldf", further data files to "_2.ndf",
// "_3.ndf", ..., further logs to "_log_2.ldf", ...; in the set's order. std::nullopt when the
// set holds FILESTREAM or full-text files (types S, F), which have no place there. The name
// goes through fileNamePart, as the template's does, so it never steers a file out of the folder.
std::optional<std::vector<FileRelocation>>
newDatabaseRelocations(const QString& databaseName, const ServerPath& dataFolder,
                       const std::vector<BackupFileEntry>& files);

enum class NewDatabaseFiles
{
    Template,      // templateRelocations: the template's two logical names, unread
    FromBackupSet, // newDatabaseRelocations of the set's own file list (RESTORE FILELISTONLY)
};

class ProgressSink;
class ServerSession;

// The common end of creating an account set and of restoring one as new: set `fileNumber` of
// `backupFile` restored as `databaseName` with its files placed by `files`, then registered.
// A database of that name (any letter case) is refused with `nameTakenText`; a set with files
// that have no place with UnsupportedFiles. A failure after the restore says so (the database
// exists but is not registered).
Outcome restoreAsNewAndRegister(ServerSession& session, const QString& databaseName,
                                const QString& accountSetName, const ServerPath& backupFile,
                                int fileNumber, const ServerPath& dataFolder,
                                const QString& nameTakenText, ProgressSink* progress,
                                std::stop_token stop,
                                NewDatabaseFiles files = NewDatabaseFiles::Template);

} // namespace corvane
