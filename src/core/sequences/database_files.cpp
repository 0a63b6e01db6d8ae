#include "core/sequences/database_files.h"

#include "core/registry/account_set_registry.h"
#include "core/server/management_server.h"
#include "core/server/odbc_connection.h"
#include "core/server/sql_text.h"
#include "core/session/server_session.h"

namespace corvane {

std::vector<DatabaseFile> readDatabaseFiles(ServerSession& session, const QString& database)
{
    OdbcConnection connection;
    QString connectionString = masterConnectionString(session);
    try {
        connection.connect(connectionString, ManagementServer::loginTimeoutSeconds);
    } catch (...) {
        connectionString.fill(QChar(0));
        throw;
    }
    connectionString.fill(QChar(0));

    const StatementResult result = connection.execute(
        QStringLiteral("SELECT file_id, type, name, physical_name FROM sys.master_files "
                       "WHERE database_id = DB_ID(") +
        quoteLiteral(database) + QStringLiteral(") ORDER BY file_id"));
    std::vector<DatabaseFile> files;
    if (result.resultSets.empty())
        return files;
    const ResultSet& set = result.resultSets.front();
    const int id = set.columnIndex(QStringLiteral("file_id"));
    const int type = set.columnIndex(QStringLiteral("type"));
    const int name = set.columnIndex(QStringLiteral("name"));
    const int path = set.columnIndex(QStringLiteral("physical_name"));
    if (id < 0 || type < 0 || name < 0 || path < 0)
        return files;
    for (const auto& row : set.rows) {
        DatabaseFile file;
        file.fileId = row[static_cast<size_t>(id)].value_or(QString()).toInt();
        file.type = fileTypeLetter(row[static_cast<size_t>(type)].value_or(QString()).toInt());
        file.logicalName = row[static_cast<size_t>(name)].value_or(QString());
        file.physicalName = row[static_cast<size_t>(path)].value_or(QString());
        files.push_back(file);
    }
    return files;
}

} // namespace corvane
