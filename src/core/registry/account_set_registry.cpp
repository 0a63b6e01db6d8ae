#include "core/registry/account_set_registry.h"

#include "core/server/connection_string.h"
#include "core/server/connection_target.h"
#include "core/server/odbc_connection.h"
#include "core/server/registry_statements.h"
#include "core/server/server_error.h"
#include "core/session/server_session.h"
#include "core/text/gb18030_text.h"

#include <QFileInfo>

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
    for (const TableInfo& t : session.server()->databaseTables(masterDatabase)) {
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
                server->executeInDatabase(masterDatabase, batch);
        } catch (const ServerError& error) {
            // Another creator made the table first: it is there to take the row.
            if (error.number() != tableAlreadyExists)
                throw;
        }
    }
    server->executeInDatabase(masterDatabase,
                              registryInsertStatement(databaseName, accountSetName));
}

bool isRegistered(ServerSession& session, const QString& databaseName)
{
    const QString wanted = databaseName.toUpper();
    for (const AccountSet& set : listAccountSets(session))
        if (set.databaseName.toUpper() == wanted)
            return true;
    return false;
}

QString masterConnectionString(const ServerSession& session)
{
    ConnectionTarget target = resolveConnectionTarget(session.serverName(), session.loginName(),
                                                      session.password(), session.settings());
    target.database = masterDatabase;
    return buildConnectionString(target);
}

namespace {

// Reads ZTDB in ztid order through a connection of its own; `onRow` gets the position and the
// two names (NULL as nullopt) and returns false to stop.
template <class OnRow> void readRegistry(ServerSession& session, OnRow&& onRow)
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

} // namespace

void listAccountSets(ServerSession& session, QStringList& visible, QStringList& hidden)
{
    visible.clear();
    hidden.clear();
    readRegistry(session, [&](int position, const std::optional<QString>& db,
                              const std::optional<QString>& zt) {
        if (!db || !zt)
            throw ServerError(
                QStringLiteral("账套登记表 ZTDB 的第 %1 行没有数据库名或账套名").arg(position),
                invalidUseOfNull);
        visible.append(*zt);
        hidden.append(*db);
        return true;
    });
}

std::vector<AccountSet> listUsableAccountSets(ServerSession& session,
                                              std::vector<int>& unusableRows)
{
    std::vector<AccountSet> sets;
    unusableRows.clear();
    readRegistry(session, [&](int position, const std::optional<QString>& db,
                              const std::optional<QString>& zt) {
        if (db && zt)
            sets.push_back(AccountSet{*db, *zt});
        else
            unusableRows.push_back(position);
        return true;
    });
    return sets;
}

std::vector<AccountSet> listAccountSets(ServerSession& session)
{
    QStringList visible;
    QStringList hidden;
    listAccountSets(session, visible, hidden);
    std::vector<AccountSet> sets;
    for (qsizetype i = 0; i < visible.size(); ++i)
        sets.push_back(AccountSet{hidden.at(i), visible.at(i)});
    return sets;
}

} // namespace corvane
