#include "core/server/database_statements.h"

#include "core/server/management_server.h"
#include "core/server/odbc_connection.h"
#include "core/server/result_reading.h"
#include "core/server/sql_text.h"

namespace corvane {

QChar fileTypeLetter(int masterFilesType)
{
    switch (masterFilesType) {
    case 0:
        return QLatin1Char('D');
    case 1:
        return QLatin1Char('L');
    case 2:
        return QLatin1Char('S');
    case 4:
        return QLatin1Char('F');
    default:
        return QLatin1Char('?');
    }
}

std::vector<DatabaseFile> DatabaseStatements::databaseFiles(const QString& database)
{
    const StatementResult result = m_server.connection().query(
        QStringLiteral("SELECT file_id, type, name, physical_name FROM sys.master_files "
                       "WHERE database_id = DB_ID(") +
            quoteLiteral(database) + QStringLiteral(") ORDER BY file_id"),
        m_server.queryTimeoutSeconds());
    std::vector<DatabaseFile> files;
    const ResultSet& set = firstResultSet(result);
    files.reserve(set.rows.size());
    for (const auto& row : set.rows) {
        DatabaseFile file;
        file.fileId = optionalText(row[0]).toInt();
        file.type = fileTypeLetter(optionalText(row[1]).toInt());
        file.logicalName = optionalText(row[2]);
        file.physicalName = ServerPath(optionalText(row[3]));
        files.push_back(file);
    }
    return files;
}

std::vector<DatabaseSession> DatabaseStatements::databaseSessions(const QString& database)
{
    const StatementResult result = m_server.connection().query(
        QStringLiteral("SELECT session_id, host_name, program_name, login_name "
                       "FROM sys.dm_exec_sessions WHERE database_id = DB_ID(") +
            quoteLiteral(database) +
            QStringLiteral(
                ") AND is_user_process = 1 AND session_id <> @@SPID ORDER BY session_id"),
        m_server.queryTimeoutSeconds());
    std::vector<DatabaseSession> sessions;
    const ResultSet& set = firstResultSet(result);
    for (const auto& row : set.rows) {
        DatabaseSession s;
        s.sessionId = optionalText(row[0]).toInt();
        s.hostName = optionalText(row[1]);
        s.programName = optionalText(row[2]);
        s.loginName = optionalText(row[3]);
        sessions.push_back(std::move(s));
    }
    return sessions;
}

bool DatabaseStatements::canViewServerState()
{
    const StatementResult result =
        m_server.connection().query(QStringLiteral("SELECT HAS_PERMS_BY_NAME(NULL, NULL, "
                                                   "'VIEW SERVER STATE')"),
                                    m_server.queryTimeoutSeconds());
    const ResultSet& set = firstResultSet(result);
    return !set.rows.empty() && !set.rows.front().empty() &&
           optionalText(set.rows.front().front()).toInt() == 1;
}

QString DatabaseStatements::userAccess(const QString& database)
{
    const StatementResult result = m_server.connection().query(
        QStringLiteral("SELECT user_access_desc FROM sys.databases WHERE name = ") +
            quoteLiteral(database),
        m_server.queryTimeoutSeconds());
    const ResultSet& set = firstResultSet(result);
    return set.rows.empty() ? QString() : optionalText(set.rows.front().front());
}

std::vector<DatabaseAccess> DatabaseStatements::databaseAccess(const QStringList& databases)
{
    std::vector<DatabaseAccess> found;
    if (databases.isEmpty())
        return found;
    QStringList names;
    for (const QString& database : databases)
        names.append(quoteLiteral(database));
    const StatementResult result = m_server.connection().query(
        QStringLiteral("SELECT name, user_access_desc, state_desc FROM sys.databases WHERE name "
                       "IN (") +
            names.join(QStringLiteral(", ")) + QStringLiteral(") ORDER BY name"),
        m_server.queryTimeoutSeconds());
    const ResultSet& set = firstResultSet(result);
    for (const auto& row : set.rows)
        found.push_back({optionalText(row[0]), row[1], row[2]});
    return found;
}

void DatabaseStatements::setMultiUser(const QString& database)
{
    const QString sql = QStringLiteral("ALTER DATABASE ") + quoteIdentifier(database) +
                        QStringLiteral(" SET MULTI_USER");
    m_server.ensureMasterContext();
    m_server.connection().execute(sql);
}

QString DatabaseStatements::attachDatabase(const QString& database, const ServerPath& dataFile,
                                           const ServerPath& logFile, ProgressSink* progress)
{
    const QString sql = QStringLiteral("CREATE DATABASE ") + quoteIdentifier(database) +
                        QStringLiteral(" ON (FILENAME = ") + quoteLiteral(dataFile.text()) +
                        QStringLiteral("), (FILENAME = ") + quoteLiteral(logFile.text()) +
                        QStringLiteral(") FOR ATTACH");
    return joinMessageTexts(m_server.runMaintenance(sql, progress, false));
}

QString DatabaseStatements::attachDatabaseRebuildingLog(const QString& database,
                                                        const ServerPath& dataFile,
                                                        ProgressSink* progress)
{
    const QString sql = QStringLiteral("CREATE DATABASE ") + quoteIdentifier(database) +
                        QStringLiteral(" ON (FILENAME = ") + quoteLiteral(dataFile.text()) +
                        QStringLiteral(") FOR ATTACH_REBUILD_LOG");
    return joinMessageTexts(m_server.runMaintenance(sql, progress, false));
}

void DatabaseStatements::dropDatabase(const QString& database)
{
    const QString sql = QStringLiteral("DROP DATABASE ") + quoteIdentifier(database);
    m_server.ensureMasterContext();
    m_server.connection().execute(sql);
}

} // namespace corvane
