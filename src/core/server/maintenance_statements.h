#pragma once

#include "core/outcome/server_message.h"

#include <QString>

namespace corvane {

class ManagementServer;
class ProgressSink;

// Work inside a database: a command run in it, its indexes rebuilt, its files shrunk, its
// consistency checked. The statements run as long as they need (no query time-out) and report
// their messages on `progress`. Throws ServerError.
class MaintenanceStatements
{
public:
    explicit MaintenanceStatements(ManagementServer& server) : m_server(server) {}

    // Runs `command` with `database` as the current database; returns its messages.
    ServerMessages executeInDatabase(const QString& database, const QString& command);
    void checkpointDatabase(const QString& database);
    // ALTER INDEX ALL ON [db].[schema].[table] REBUILD.
    ServerMessages rebuildTableIndexes(const QString& database, const QString& schema,
                                       const QString& table, ProgressSink* progress = nullptr);
    // DBCC SHRINKDATABASE (N'db', percent).
    ServerMessages shrinkDatabase(const QString& database, int targetFreePercent,
                                  ProgressSink* progress = nullptr);
    // DBCC CHECKCATALOG (N'db'): every message of the check (see isCatalogCheckClean).
    ServerMessages checkCatalog(const QString& database, ProgressSink* progress = nullptr);
    // DBCC CHECKDB ([db]) WITH NO_INFOMSGS: nothing when clean; what it finds comes as errors
    // (ServerError with every message).
    ServerMessages checkDatabase(const QString& database, ProgressSink* progress = nullptr);

private:
    ManagementServer& m_server;
};

} // namespace corvane
