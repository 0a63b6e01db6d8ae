#pragma once
// The session's server read for the dialogs and the command line. Nothing here throws a server
// error: a failure comes back in the outcome, a stop requested on `stop` (which ends the
// statement in flight) as a stopped outcome.

#include "core/outcome/outcome.h"
#include "core/server/server_records.h"
#include "core/text/server_path.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class ServerSession;

struct DatabaseLookup
{
    Outcome outcome;
    // As the server spells it (CatalogStatements::findDatabase); nothing when absent.
    std::optional<QString> databaseName;
};
DatabaseLookup lookUpDatabase(ServerSession& session, const QString& name);

// user_access_desc and state_desc of the databases named, read in one query; a name not on
// the server is left out.
struct DatabaseAccessList
{
    Outcome outcome;
    std::vector<DatabaseAccess> databases;
};
DatabaseAccessList listDatabaseAccess(ServerSession& session, const QStringList& databases);

struct TableList
{
    Outcome outcome;
    std::vector<TableInfo> tables;
};
TableList listTables(ServerSession& session, const QString& database);

// The databases, and a database's tables, a row at a time as the server sends them. The
// handler may throw (anything but a server error) to end the listing; that passes through.
Outcome streamDatabases(ServerSession& session, std::stop_token stop,
                        const std::function<void(const QString& name)>& onName);
Outcome streamTables(ServerSession& session, const QString& database, std::stop_token stop,
                     const std::function<void(const TableInfo& table)>& onTable);

// What a backup file holds: its sets (RESTORE HEADERONLY) and the files of each
// (RESTORE FILELISTONLY), read set by set. On a failure `files` holds the lists read before
// it, so files.size() < sets.size() names the set that failed.
struct BackupFileListing
{
    Outcome outcome;
    std::vector<BackupSetHeader> sets;
    std::vector<std::vector<BackupFileEntry>> files;
};
BackupFileListing listBackupFile(ServerSession& session, const ServerPath& backupFile,
                                 std::stop_token stop);

} // namespace corvane
