#pragma once

#include "core/server/server_records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class ManagementServer;

// What the server holds: its databases, their tables, its default folders and free space.
// Read-only; each listing is one batch with the configured query time-out. Throws ServerError.
class CatalogStatements
{
public:
    explicit CatalogStatements(ManagementServer& server) : m_server(server) {}

    // Every database in the server's order (database_id).
    QStringList listDatabases();
    // The database `name` stands for, as sys.databases spells it: the one the server's own
    // comparison finds (its collation: width, accents, case as it rules), otherwise one equal
    // to `name` ignoring letter case (for servers that compare case-sensitively); nothing when
    // neither exists. One batch.
    std::optional<QString> findDatabase(const QString& name);
    // Whether a database of exactly this name (letter case included) exists. One batch that
    // reads only the rows of that name.
    bool hasDatabase(const QString& exactName);
    std::vector<TableInfo> databaseTables(const QString& database);
    // The tables the server compares equal to one of `names`, in databaseTables' order; each
    // name is one literal of the statement, so a caller keeps the list short. None for none.
    std::vector<TableInfo> tablesNamed(const QString& database, const QStringList& names);
    // The same listings a row at a time, as the server sends them (nothing kept). `onName` and
    // `onTable` may throw to end the listing.
    void forEachDatabase(const std::function<void(const QString& name)>& onName);
    void forEachTable(const QString& database,
                      const std::function<void(const TableInfo& table)>& onTable);
    // sys.databases.database_id of the database of exactly this name; nothing when absent.
    std::optional<int> databaseId(const QString& database);
    // SERVERPROPERTY('InstanceDefaultDataPath') and ('InstanceDefaultLogPath').
    DefaultFolders defaultFolders();
    // The volume under `folder`, found through a database file that lies in it (the default
    // folders usually hold model's and msdb's), else the volume of master's file
    // `masterFileId` (1 data, 2 log); std::nullopt when the server cannot say (no
    // sys.dm_os_volume_stats, no permission).
    std::optional<VolumeSpace> volumeOfFolder(const ServerPath& folder, int masterFileId);

private:
    ManagementServer& m_server;
};

} // namespace corvane
