#pragma once

#include "core/server/server_records.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

class ManagementServer;
class ProgressSink;

// One database's presence on the server: attaching and dropping it, its files, the sessions in
// it and who may enter it. Throws ServerError.
class DatabaseStatements
{
public:
    explicit DatabaseStatements(ManagementServer& server) : m_server(server) {}

    // The files of a database (sys.master_files) in file_id order; empty when it is not there.
    std::vector<DatabaseFile> databaseFiles(const QString& database);
    // The other user sessions in the database (not this one), in session_id order. Empty also
    // for a login without VIEW SERVER STATE, which sees its own sessions only.
    std::vector<DatabaseSession> databaseSessions(const QString& database);
    // Whether the login holds VIEW SERVER STATE, and so sees every session.
    bool canViewServerState();
    // sys.databases.user_access_desc: MULTI_USER, SINGLE_USER or RESTRICTED_USER.
    QString userAccess(const QString& database);
    // user_access_desc and state_desc of each of `databases` on the server, in one query; a
    // name not on the server is left out. None asked: no query.
    std::vector<DatabaseAccess> databaseAccess(const QStringList& databases);
    // ALTER DATABASE [db] SET MULTI_USER, from master.
    void setMultiUser(const QString& database);

    // CREATE DATABASE ... FOR ATTACH; returns the server's messages joined with CR LF.
    QString attachDatabase(const QString& database, const ServerPath& dataFile,
                           const ServerPath& logFile, ProgressSink* progress = nullptr);
    // CREATE DATABASE ... ON (FILENAME = data file) FOR ATTACH_REBUILD_LOG: the data file alone,
    // the server makes a new log. Returns the server's messages joined with CR LF.
    QString attachDatabaseRebuildingLog(const QString& database, const ServerPath& dataFile,
                                        ProgressSink* progress = nullptr);
    // From master.
    void dropDatabase(const QString& database);

private:
    ManagementServer& m_server;
};

} // namespace corvane
