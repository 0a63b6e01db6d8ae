#include "core/session/server_listings.h"

#include "core/session/server_session.h"

namespace corvane {

namespace {

// Runs `read` on the session's server; a server error becomes the outcome, stopped when a stop
// was requested.
template <class Read>
Outcome readFromServer(ServerSession& session, std::stop_token stop, Read&& read)
{
    try {
        const ManagementServer::CancelOnStop cancel(*session.server(), stop);
        read(*session.server());
    } catch (const ServerError& error) {
        return stop.stop_requested() ? Outcome::stoppedBeforeEnd()
                                     : Outcome::failure(error.error());
    }
    return Outcome::success();
}

} // namespace

DatabaseLookup lookUpDatabase(ServerSession& session, const QString& name)
{
    DatabaseLookup lookup;
    lookup.outcome = readFromServer(session, {}, [&](ManagementServer& server) {
        lookup.databaseName = server.catalog().findDatabase(name);
    });
    return lookup;
}

DatabaseAccessList listDatabaseAccess(ServerSession& session, const QStringList& databases)
{
    DatabaseAccessList list;
    list.outcome = readFromServer(session, {}, [&](ManagementServer& server) {
        list.databases = server.databases().databaseAccess(databases);
    });
    return list;
}

TableList listTables(ServerSession& session, const QString& database)
{
    TableList list;
    list.outcome = readFromServer(session, {}, [&](ManagementServer& server) {
        list.tables = server.catalog().databaseTables(database);
    });
    return list;
}

Outcome streamDatabases(ServerSession& session, std::stop_token stop,
                        const std::function<void(const QString& name)>& onName)
{
    return readFromServer(
        session, stop, [&](ManagementServer& server) { server.catalog().forEachDatabase(onName); });
}

Outcome streamTables(ServerSession& session, const QString& database, std::stop_token stop,
                     const std::function<void(const TableInfo& table)>& onTable)
{
    return readFromServer(session, stop, [&](ManagementServer& server) {
        server.catalog().forEachTable(database, onTable);
    });
}

BackupFileListing listBackupFile(ServerSession& session, const ServerPath& backupFile,
                                 std::stop_token stop)
{
    BackupFileListing listing;
    listing.outcome = readFromServer(session, stop, [&](ManagementServer& server) {
        listing.sets = server.backups().restoreHeaderOnly(backupFile);
        for (const BackupSetHeader& set : listing.sets)
            listing.files.push_back(server.backups().restoreFileListOnly(backupFile, set.position));
    });
    return listing;
}

} // namespace corvane
