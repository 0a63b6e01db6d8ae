#include "core/registry/registry_table.h"

#include "core/server/connection_string.h"
#include "core/server/connection_target.h"
#include "core/server/management_server.h"
#include "core/server/odbc_connection.h"
#include "core/session/server_session.h"
#include "core/text/gb18030_text.h"

namespace corvane {

namespace {

const QString masterDatabase = QStringLiteral("master");
constexpr int invalidUseOfNull = 94;
constexpr int tableAlreadyExists = 2714;

} // namespace

bool hasRegistryTable(ServerSession& session)
{
    // master's tables in one batch; the name is compared in upper case here, as a server with a
    // case-sensitive collation would not.
    for (const TableInfo& t : session.server()->catalog().databaseTables(masterDatabase)) {
        if (t.name.toUpper() == registryTableName)
            return true;
    }
    return false;
}

QStringList readRegistryScript(const QString& scriptFile)
{
    const std::optional<QStringList> lines = readTextFileLines(scriptFile);
    if (!lines)
        return {};
    QStringList batches;
    QStringList batch;
    const auto endBatch = [&] {
        const QString text = batch.join(QStringLiteral("\r\n"));
        if (!text.trimmed().isEmpty())
            batches.append(text);
        batch.clear();
    };
    for (const QString& line : *lines) {
        if (line.trimmed().compare(QStringLiteral("GO"), Qt::CaseInsensitive) == 0)
            endBatch();
        else
            batch.append(line);
    }
    endBatch();
    return batches;
}

bool registryCanTakeRows(ServerSession& session)
{
    return hasRegistryTable(session) ||
           !readRegistryScript(session.places().registryScript()).isEmpty();
}

void registerAccountSet(ServerSession& session, const QString& databaseName,
                        const QString& accountSetName)
{
    ManagementServer* server = session.server();
    if (!hasRegistryTable(session)) {
        const QStringList batches = readRegistryScript(session.places().registryScript());
        if (batches.isEmpty())
            throw ServerError(QStringLiteral("账套登记表 ZTDB 不存在, 程序目录下的 ztdb.sql "
                                             "缺失或为空, 无法建立登记表"),
                              0);
        try {
            for (const QString& batch : batches)
                server->maintenance().executeInDatabase(masterDatabase, batch);
        } catch (const ServerError& error) {
            // Another creator made the table first: it is there to take the row.
            if (error.number() != tableAlreadyExists)
                throw;
        }
    }
    server->maintenance().executeInDatabase(masterDatabase,
                                            registryInsertStatement(databaseName, accountSetName));
}

bool isRegistered(ServerSession& session, const QString& databaseName)
{
    const QString wanted = databaseName.toUpper();
    bool found = false;
    forEachRegistryRow(session, [&](int position, const std::optional<QString>& db,
                                    const std::optional<QString>& zt) {
        if (!db || !zt)
            throw unnamedRegistryRow(position);
        if (db->toUpper() == wanted)
            found = true;
        return true;
    });
    return found;
}

QString masterConnectionString(const ServerSession& session)
{
    ConnectionTarget target = resolveConnectionTarget(session.serverName(), session.loginName(),
                                                      session.password(), session.settings());
    target.database = masterDatabase;
    return buildConnectionString(target);
}

void forEachRegistryRow(ServerSession& session, const RegistryRowHandler& onRow)
{
    if (!hasRegistryTable(session))
        return;
    OdbcConnection connection;
    QString connectionString = masterConnectionString(session);
    try {
        connection.connect(connectionString, ManagementServer::loginTimeoutSeconds);
    } catch (...) {
        connectionString.fill(QChar(0));
        throw;
    }
    connectionString.fill(QChar(0));
    const StatementResult result =
        connection.query(registryListStatement(), session.settings().queryTimeoutSeconds);
    if (result.resultSets.empty())
        return;
    int position = 0;
    for (const auto& row : result.resultSets.front().rows) {
        ++position;
        const std::optional<QString> db = row.size() > 1 ? row[1] : std::nullopt;
        const std::optional<QString> zt = row.size() > 2 ? row[2] : std::nullopt;
        if (!onRow(position, db, zt))
            return;
    }
}

ServerError unnamedRegistryRow(int position)
{
    return ServerError(
        QStringLiteral("账套登记表 ZTDB 的第 %1 行没有数据库名或账套名").arg(position),
        invalidUseOfNull);
}

} // namespace corvane
