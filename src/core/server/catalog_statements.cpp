#include "core/server/catalog_statements.h"

#include "core/server/management_server.h"
#include "core/server/odbc_connection.h"
#include "core/server/result_reading.h"
#include "core/server/sql_text.h"

#include <algorithm>

namespace corvane {

namespace {

// `names` empty: every table; otherwise only those the server compares equal to one of them.
QString tablesStatement(const QString& database, const QStringList& names = {})
{
    const QString db = quoteIdentifier(database);
    QString sql = QStringLiteral("SELECT s.name, t.name, t.is_ms_shipped FROM ") + db +
                  QStringLiteral(".sys.tables AS t JOIN ") + db +
                  QStringLiteral(".sys.schemas AS s ON s.schema_id = t.schema_id");
    if (!names.isEmpty()) {
        sql += QStringLiteral(" WHERE t.name IN (");
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i > 0)
                sql += QStringLiteral(", ");
            sql += quoteLiteral(names[i]);
        }
        sql += QLatin1Char(')');
    }
    return sql + QStringLiteral(" ORDER BY t.name, s.name");
}

TableInfo tableOf(const std::vector<std::optional<QString>>& row)
{
    TableInfo t;
    t.schema = optionalText(row[0]);
    t.name = optionalText(row[1]);
    const QString flag = optionalText(row[2]);
    t.isSystem = flag == QStringLiteral("1") ||
                 flag.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    return t;
}

const QString databasesStatement =
    QStringLiteral("SELECT name FROM sys.databases ORDER BY database_id");

} // namespace

QStringList CatalogStatements::listDatabases()
{
    QStringList names;
    forEachDatabase([&names](const QString& name) { names.append(name); });
    return names;
}

std::optional<QString> CatalogStatements::findDatabase(const QString& name)
{
    // Only the databases of that name, however many the server holds: the second statement
    // finds the name's other spellings on a server that compares case-sensitively.
    const QString literal = quoteLiteral(name);
    const StatementResult result = m_server.connection().query(
        QStringLiteral("SELECT name FROM sys.databases WHERE name = ") + literal +
            QStringLiteral(";\r\nSELECT name FROM sys.databases WHERE UPPER(name) = UPPER(") +
            literal + QStringLiteral(") ORDER BY database_id"),
        m_server.queryTimeoutSeconds());
    if (!result.resultSets.empty() && !result.resultSets.front().rows.empty())
        return optionalText(result.resultSets.front().rows.front().front());
    if (result.resultSets.size() > 1) {
        const QString wanted = name.toUpper();
        for (const auto& row : result.resultSets[1].rows) {
            const QString existing = optionalText(row.front());
            if (existing.toUpper() == wanted)
                return existing;
        }
    }
    return std::nullopt;
}

bool CatalogStatements::hasDatabase(const QString& exactName)
{
    const StatementResult result = m_server.connection().query(
        QStringLiteral("SELECT name FROM sys.databases WHERE name = ") + quoteLiteral(exactName),
        m_server.queryTimeoutSeconds());
    const ResultSet& set = firstResultSet(result);
    return std::any_of(set.rows.begin(), set.rows.end(), [&exactName](const auto& row) {
        return !row.empty() && optionalText(row.front()) == exactName;
    });
}

std::vector<TableInfo> CatalogStatements::databaseTables(const QString& database)
{
    std::vector<TableInfo> tables;
    forEachTable(database, [&tables](const TableInfo& table) { tables.push_back(table); });
    return tables;
}

std::vector<TableInfo> CatalogStatements::tablesNamed(const QString& database,
                                                      const QStringList& names)
{
    std::vector<TableInfo> tables;
    if (names.isEmpty())
        return tables;
    m_server.connection().stream(
        tablesStatement(database, names),
        [&tables](int resultSet, const OdbcConnection::Row& row) {
            if (resultSet == 0 && row.size() >= 3)
                tables.push_back(tableOf(row));
        },
        m_server.queryTimeoutSeconds());
    return tables;
}

void CatalogStatements::forEachTable(const QString& database,
                                     const std::function<void(const TableInfo& table)>& onTable)
{
    const QString sql = tablesStatement(database);
    m_server.connection().stream(
        sql,
        [&onTable](int resultSet, const OdbcConnection::Row& row) {
            if (resultSet == 0 && row.size() >= 3)
                onTable(tableOf(row));
        },
        m_server.queryTimeoutSeconds());
}

void CatalogStatements::forEachDatabase(const std::function<void(const QString& name)>& onName)
{
    m_server.connection().stream(
        databasesStatement,
        [&onName](int resultSet, const OdbcConnection::Row& row) {
            if (resultSet == 0 && !row.empty())
                onName(optionalText(row.front()));
        },
        m_server.queryTimeoutSeconds());
}

std::optional<int> CatalogStatements::databaseId(const QString& database)
{
    const StatementResult result = m_server.connection().query(
        QStringLiteral("SELECT database_id FROM sys.databases WHERE name = ") +
            quoteLiteral(database),
        m_server.queryTimeoutSeconds());
    const ResultSet& set = firstResultSet(result);
    if (set.rows.empty())
        return std::nullopt;
    return optionalText(set.rows.front().front()).toInt();
}

DefaultFolders CatalogStatements::defaultFolders()
{
    const StatementResult result = m_server.connection().query(
        QStringLiteral("SELECT CAST(SERVERPROPERTY('InstanceDefaultDataPath') AS nvarchar(260)), "
                       "CAST(SERVERPROPERTY('InstanceDefaultLogPath') AS nvarchar(260))"),
        m_server.queryTimeoutSeconds());
    DefaultFolders folders;
    const ResultSet& set = firstResultSet(result);
    if (!set.rows.empty() && set.rows.front().size() >= 2) {
        folders.data = ServerPath(optionalText(set.rows.front()[0]));
        folders.log = ServerPath(optionalText(set.rows.front()[1]));
    }
    return folders;
}

std::optional<VolumeSpace> CatalogStatements::volumeOfFolder(const ServerPath& folder,
                                                             int masterFileId)
{
    try {
        QString databaseId = QStringLiteral("DB_ID(N'master')");
        QString fileId = QString::number(masterFileId);
        if (!folder.isEmpty()) {
            const StatementResult inFolder = m_server.connection().query(
                QStringLiteral("SELECT TOP (1) database_id, file_id FROM sys.master_files WHERE "
                               "LEFT(physical_name, ") +
                    QString::number(folder.text().size()) + QStringLiteral(") = ") +
                    quoteLiteral(folder.text()) + QStringLiteral(" ORDER BY database_id, file_id"),
                m_server.queryTimeoutSeconds());
            const ResultSet& files = firstResultSet(inFolder);
            if (!files.rows.empty() && files.rows.front().size() >= 2) {
                databaseId = QString::number(optionalText(files.rows.front()[0]).toInt());
                fileId = QString::number(optionalText(files.rows.front()[1]).toInt());
            }
        }
        const StatementResult result = m_server.connection().query(
            QStringLiteral("SELECT volume_mount_point, available_bytes FROM "
                           "sys.dm_os_volume_stats(") +
                databaseId + QStringLiteral(", ") + fileId + QLatin1Char(')'),
            m_server.queryTimeoutSeconds());
        const ResultSet& set = firstResultSet(result);
        if (set.rows.empty() || set.rows.front().size() < 2 || !set.rows.front()[1])
            return std::nullopt;
        return VolumeSpace{optionalText(set.rows.front()[0]),
                           optionalText(set.rows.front()[1]).toLongLong()};
    } catch (const ServerError& error) {
        if (std::any_of(error.messages().begin(), error.messages().end(),
                        [](const ServerMessage& m) { return m.isConnectionFailure(); }))
            throw;
        return std::nullopt;
    }
}

} // namespace corvane
