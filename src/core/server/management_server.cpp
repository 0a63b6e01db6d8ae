#include "core/server/management_server.h"

#include "core/server/connection_string.h"
#include "core/server/connection_target.h"
#include "core/server/encryption_probe.h"
#include "core/server/odbc_connection.h"
#include "core/server/percent_monitor.h"
#include "core/server/progress_sink.h"
#include "core/server/sql_text.h"
#include "core/server/ssrp_client.h"

#include <QProcess>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvane {

namespace {

constexpr int percentProcessed = 3211;
const QString master = QStringLiteral("master");

QString optionalText(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

QDateTime parseServerDateTime(const std::optional<QString>& value)
{
    if (!value)
        return {};
    QDateTime dt = QDateTime::fromString(*value, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid())
        dt = QDateTime::fromString(*value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(*value, Qt::ISODateWithMs);
    return dt;
}

const ResultSet& firstResultSet(const StatementResult& result)
{
    static const ResultSet empty;
    return result.resultSets.empty() ? empty : result.resultSets.front();
}

QString columnText(const ResultSet& set, const std::vector<std::optional<QString>>& row,
                   const QString& column)
{
    const int index = set.columnIndex(column);
    return index < 0 ? QString() : optionalText(row[static_cast<size_t>(index)]);
}

// One logon on a thread of its own. SQLDriverConnect cannot be interrupted: at the deadline
// the caller goes on with an error and the attempt finishes on its thread, which frees its
// handles there.
struct LogonAttempt
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    std::unique_ptr<OdbcConnection> connection;
    std::optional<ServerError> error;
};

std::unique_ptr<OdbcConnection> connectWithinDeadline(QString connectionString)
{
    auto attempt = std::make_shared<LogonAttempt>();
    std::thread([attempt, connectionString]() mutable {
        auto connection = std::make_unique<OdbcConnection>();
        std::optional<ServerError> error;
        try {
            connection->connect(connectionString, ManagementServer::loginTimeoutSeconds);
        } catch (const ServerError& e) {
            error = e;
        }
        connectionString.fill(QChar(0));
        const std::lock_guard lock(attempt->mutex);
        if (!attempt->abandoned) {
            attempt->connection = std::move(connection);
            attempt->error = std::move(error);
        }
        attempt->done = true;
        attempt->finished.notify_all();
    }).detach();
    connectionString.fill(QChar(0));

    std::unique_lock lock(attempt->mutex);
    if (!attempt->finished.wait_for(lock,
                                    std::chrono::seconds(ManagementServer::logonDeadlineSeconds),
                                    [&] { return attempt->done; })) {
        attempt->abandoned = true;
        throw ServerError(QStringLiteral("连接服务器超时: %1 秒内没有完成登录")
                              .arg(ManagementServer::logonDeadlineSeconds),
                          0, QStringLiteral("HYT00"));
    }
    if (attempt->error)
        throw *attempt->error;
    return std::move(attempt->connection);
}

} // namespace

ManagementServer::ManagementServer(AppSettings settings) : m_settings(std::move(settings)) {}

ManagementServer::~ManagementServer()
{
    if (m_target)
        m_target->password.fill(QChar(0));
}

void ManagementServer::connectServer(const QString& server, const QString& login,
                                     const QString& password)
{
    m_connection.reset();
    m_target.reset();
    m_serverName.clear();
    m_sessionId = 0;
    // The driver cuts a longer one and logs on with the rest; SQL Server's own limit is 128.
    if (password.size() > maxPasswordLength)
        throw ServerError(QStringLiteral("密码超过 128 个字符, SQL Server 不接受这样的密码"), 0);
    auto target = std::make_unique<ConnectionTarget>(
        resolveConnectionTarget(server, login, password, m_settings));
    const bool required =
        target->encryption.compare(QStringLiteral("require"), Qt::CaseInsensitive) == 0;
    try {
        m_connection = connectWithinDeadline(buildConnectionString(*target));
    } catch (const ServerError& error) {
        // The driver's answer is its generic "connection failed": say what it means.
        if (required && !target->host.isEmpty() && target->port != 0 &&
            probeServerEncryption(target->host, target->port) == ServerEncryption::NotSupported)
            throw ServerError(QStringLiteral("服务器不提供加密连接, 而设置要求加密 "
                                             "(corvane.ini 的 [Server] Encryption=require)"),
                              error.number(), error.sqlState(), error.messages());
        throw;
    }

    m_target = std::move(target);
    m_serverName = server;
}

void ManagementServer::startServerAndConnect(const QString& server, const QString& login,
                                             const QString& password)
{
    const QStringList parts = QProcess::splitCommand(m_settings.startServiceCommand);
    if (parts.isEmpty())
        throw ServerError(QStringLiteral("没有设置启动服务器服务的命令"), 0);
    QProcess process;
    process.setProgram(parts.front());
    process.setArguments(parts.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(5000))
        throw ServerError(QStringLiteral("无法运行启动服务器服务的命令: ") + process.errorString(),
                          process.error());
    if (!process.waitForFinished(m_settings.startServiceTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        throw ServerError(QStringLiteral("启动服务器服务的命令没有在规定时间内结束"), 0);
    }
    // An already running service makes the command fail; the connection tells the truth.
    connectServer(server, login, password);
}

std::optional<bool> ManagementServer::loginEncrypted() const
{
    if (!isConnected() || !m_target ||
        m_target->encryption.compare(QStringLiteral("request"), Qt::CaseInsensitive) != 0 ||
        m_target->host.isEmpty() || m_target->port == 0)
        return std::nullopt;
    const ServerEncryption offered = probeServerEncryption(m_target->host, m_target->port);
    if (offered == ServerEncryption::Unknown)
        return std::nullopt;
    return offered != ServerEncryption::NotSupported;
}

bool ManagementServer::isConnected() const
{
    return m_connection != nullptr && m_connection->isConnected();
}

QString ManagementServer::connectedServerName() const
{
    return isConnected() ? m_serverName : QString();
}

int ManagementServer::serverStatus() const
{
    return isConnected() ? 1 : 0;
}

QStringList ManagementServer::listAvailableServers() const
{
    return discoverServers(m_settings.discoveryTargets, m_settings.discoveryWaitMs);
}

OdbcConnection& ManagementServer::connection()
{
    if (!isConnected())
        throw ServerError(QStringLiteral("未连接到服务器"), 0);
    return *m_connection;
}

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

QStringList ManagementServer::listDatabases()
{
    QStringList names;
    forEachDatabase([&names](const QString& name) { names.append(name); });
    return names;
}

std::optional<QString> ManagementServer::findDatabase(const QString& name)
{
    const StatementResult result = connection().query(
        QStringLiteral("SELECT name FROM sys.databases WHERE name = ") + quoteLiteral(name) +
            QStringLiteral(";\r\nSELECT name FROM sys.databases ORDER BY database_id"),
        m_settings.queryTimeoutSeconds);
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

std::vector<DatabaseFile> ManagementServer::databaseFiles(const QString& database)
{
    const StatementResult result = connection().query(
        QStringLiteral("SELECT file_id, type, name, physical_name FROM sys.master_files "
                       "WHERE database_id = DB_ID(") +
            quoteLiteral(database) + QStringLiteral(") ORDER BY file_id"),
        m_settings.queryTimeoutSeconds);
    std::vector<DatabaseFile> files;
    const ResultSet& set = firstResultSet(result);
    files.reserve(set.rows.size());
    for (const auto& row : set.rows) {
        DatabaseFile file;
        file.fileId = optionalText(row[0]).toInt();
        file.type = fileTypeLetter(optionalText(row[1]).toInt());
        file.logicalName = optionalText(row[2]);
        file.physicalName = optionalText(row[3]);
        files.push_back(file);
    }
    return files;
}

namespace {

QString tablesStatement(const QString& database)
{
    const QString db = quoteIdentifier(database);
    return QStringLiteral("SELECT s.name, t.name, t.is_ms_shipped FROM ") + db +
           QStringLiteral(".sys.tables AS t JOIN ") + db +
           QStringLiteral(".sys.schemas AS s ON s.schema_id = t.schema_id ORDER BY t.name, s.name");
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

std::vector<TableInfo> ManagementServer::databaseTables(const QString& database)
{
    std::vector<TableInfo> tables;
    forEachTable(database, [&tables](const TableInfo& table) { tables.push_back(table); });
    return tables;
}

void ManagementServer::forEachTable(const QString& database,
                                    const std::function<void(const TableInfo& table)>& onTable)
{
    const QString sql = tablesStatement(database);
    connection().stream(
        sql,
        [&onTable](int resultSet, const OdbcConnection::Row& row) {
            if (resultSet == 0 && row.size() >= 3)
                onTable(tableOf(row));
        },
        m_settings.queryTimeoutSeconds);
}

void ManagementServer::forEachDatabase(const std::function<void(const QString& name)>& onName)
{
    connection().stream(
        databasesStatement,
        [&onName](int resultSet, const OdbcConnection::Row& row) {
            if (resultSet == 0 && !row.empty())
                onName(optionalText(row.front()));
        },
        m_settings.queryTimeoutSeconds);
}

std::optional<int> ManagementServer::databaseId(const QString& database)
{
    const StatementResult result =
        connection().query(QStringLiteral("SELECT database_id FROM sys.databases WHERE name = ") +
                               quoteLiteral(database),
                           m_settings.queryTimeoutSeconds);
    const ResultSet& set = firstResultSet(result);
    if (set.rows.empty())
        return std::nullopt;
    return optionalText(set.rows.front().front()).toInt();
}

std::vector<DatabaseSession> ManagementServer::databaseSessions(const QString& database)
{
    const StatementResult result = connection().query(
        QStringLiteral("SELECT session_id, host_name, program_name, login_name "
                       "FROM sys.dm_exec_sessions WHERE database_id = DB_ID(") +
            quoteLiteral(database) +
            QStringLiteral(
                ") AND is_user_process = 1 AND session_id <> @@SPID ORDER BY session_id"),
        m_settings.queryTimeoutSeconds);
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

bool ManagementServer::canViewServerState()
{
    const StatementResult result =
        connection().query(QStringLiteral("SELECT HAS_PERMS_BY_NAME(NULL, NULL, "
                                          "'VIEW SERVER STATE')"),
                           m_settings.queryTimeoutSeconds);
    const ResultSet& set = firstResultSet(result);
    return !set.rows.empty() && !set.rows.front().empty() &&
           optionalText(set.rows.front().front()).toInt() == 1;
}

QString ManagementServer::userAccess(const QString& database)
{
    const StatementResult result = connection().query(
        QStringLiteral("SELECT user_access_desc FROM sys.databases WHERE name = ") +
            quoteLiteral(database),
        m_settings.queryTimeoutSeconds);
    const ResultSet& set = firstResultSet(result);
    return set.rows.empty() ? QString() : optionalText(set.rows.front().front());
}

void ManagementServer::setMultiUser(const QString& database)
{
    const QString sql = QStringLiteral("ALTER DATABASE ") + quoteIdentifier(database) +
                        QStringLiteral(" SET MULTI_USER");
    ensureMasterContext();
    connection().execute(sql);
}

ServerMessages ManagementServer::executeInDatabase(const QString& database, const QString& command)
{
    const QString use =
        QStringLiteral("USE ") + quoteIdentifier(database) + QStringLiteral(";\r\n");
    return connection().execute(use + command).messages;
}

void ManagementServer::ensureMasterContext()
{
    // RESTORE refuses to run from inside the database it restores (3102).
    if (connection().currentDatabase().compare(master, Qt::CaseInsensitive) != 0)
        connection().execute(QStringLiteral("USE [master]"));
}

ServerMessages ManagementServer::runMaintenance(const QString& sql, ProgressSink* progress,
                                                bool watchPercent)
{
    OdbcConnection& conn = connection();
    std::unique_ptr<PercentMonitor> monitor;
    if (progress != nullptr && watchPercent) {
        if (m_sessionId == 0) {
            try {
                const StatementResult spid = conn.execute(QStringLiteral("SELECT @@SPID"));
                const ResultSet& set = firstResultSet(spid);
                if (!set.rows.empty())
                    m_sessionId = optionalText(set.rows.front().front()).toInt();
            } catch (const ServerError&) {
                m_sessionId = -1; // no monitoring on this server
            }
        }
        if (m_sessionId > 0)
            monitor = std::make_unique<PercentMonitor>(*m_target, m_sessionId, progress);
    }
    auto onMessage = [progress](const ServerMessage& m) {
        if (progress == nullptr)
            return;
        if (m.number == percentProcessed) {
            const QString text = m.plainText();
            bool ok = false;
            const int percent = text.section(QLatin1Char(' '), 0, 0).toInt(&ok);
            if (ok)
                progress->reportPercent(percent);
        }
        progress->reportStep(m.plainText());
    };
    ServerMessages messages = conn.execute(sql, onMessage).messages;
    monitor.reset();
    if (progress != nullptr && watchPercent)
        progress->reportPercent(100);
    return messages;
}

QString ManagementServer::attachDatabase(const QString& database, const QString& dataFile,
                                         const QString& logFile, ProgressSink* progress)
{
    const QString sql = QStringLiteral("CREATE DATABASE ") + quoteIdentifier(database) +
                        QStringLiteral(" ON (FILENAME = ") + quoteLiteral(dataFile) +
                        QStringLiteral("), (FILENAME = ") + quoteLiteral(logFile) +
                        QStringLiteral(") FOR ATTACH");
    return joinMessageTexts(runMaintenance(sql, progress, false));
}

QString ManagementServer::attachDatabaseRebuildingLog(const QString& database,
                                                      const QString& dataFile,
                                                      ProgressSink* progress)
{
    const QString sql = QStringLiteral("CREATE DATABASE ") + quoteIdentifier(database) +
                        QStringLiteral(" ON (FILENAME = ") + quoteLiteral(dataFile) +
                        QStringLiteral(") FOR ATTACH_REBUILD_LOG");
    return joinMessageTexts(runMaintenance(sql, progress, false));
}

ServerMessages ManagementServer::backupDatabase(const QString& database, const QString& backupFile,
                                                ProgressSink* progress, BackupOptions options)
{
    QString sql = QStringLiteral("BACKUP DATABASE ") + quoteIdentifier(database) +
                  QStringLiteral(" TO DISK = ") + quoteLiteral(backupFile) +
                  QStringLiteral(" WITH NOINIT");
    if (m_settings.backupChecksum)
        sql += QStringLiteral(", CHECKSUM");
    if (options.copyOnly)
        sql += QStringLiteral(", COPY_ONLY");
    sql += QStringLiteral(", STATS = 10");
    return runMaintenance(sql, progress, true);
}

ServerMessages ManagementServer::restoreDatabase(const RestoreRequest& request,
                                                 ProgressSink* progress)
{
    // Built by concatenation: a chained arg() would expand markers inside the names.
    QString sql = QStringLiteral("RESTORE DATABASE ") + quoteIdentifier(request.database) +
                  QStringLiteral(" FROM DISK = ") + quoteLiteral(request.backupFile) +
                  QStringLiteral(" WITH FILE = ") + QString::number(request.fileNumber);
    for (const FileRelocation& r : request.relocations)
        sql += QStringLiteral(", MOVE ") + quoteLiteral(r.logicalName) + QStringLiteral(" TO ") +
               quoteLiteral(r.physicalName);
    if (request.replace)
        sql += QStringLiteral(", REPLACE");
    sql += QStringLiteral(", STATS = 10");
    if (request.closeOtherConnections) {
        const QString db = quoteIdentifier(request.database);
        sql = QStringLiteral("ALTER DATABASE ") + db +
              QStringLiteral(" SET SINGLE_USER WITH ROLLBACK IMMEDIATE;\r\n") + sql +
              QStringLiteral(";\r\nALTER DATABASE ") + db + QStringLiteral(" SET MULTI_USER");
    }
    ensureMasterContext();
    return runMaintenance(sql, progress, true);
}

ServerMessages ManagementServer::rebuildTableIndexes(const QString& database, const QString& schema,
                                                     const QString& table, ProgressSink* progress)
{
    const QString sql = QStringLiteral("ALTER INDEX ALL ON ") + quoteIdentifier(database) +
                        QLatin1Char('.') + quoteIdentifier(schema) + QLatin1Char('.') +
                        quoteIdentifier(table) + QStringLiteral(" REBUILD");
    if (progress != nullptr)
        progress->reportStep(table);
    return runMaintenance(sql, progress, false);
}

ServerMessages ManagementServer::shrinkDatabase(const QString& database, int targetFreePercent,
                                                ProgressSink* progress)
{
    quoteIdentifier(database); // the same name rules as everywhere
    const QString sql = QStringLiteral("DBCC SHRINKDATABASE (") + quoteLiteral(database) +
                        QStringLiteral(", ") + QString::number(qBound(0, targetFreePercent, 100)) +
                        QStringLiteral(")");
    return runMaintenance(sql, progress, true);
}

ServerMessages ManagementServer::checkCatalog(const QString& database, ProgressSink* progress)
{
    quoteIdentifier(database);
    const QString sql =
        QStringLiteral("DBCC CHECKCATALOG (") + quoteLiteral(database) + QStringLiteral(")");
    return runMaintenance(sql, progress, false);
}

ServerMessages ManagementServer::checkDatabase(const QString& database, ProgressSink* progress)
{
    const QString sql = QStringLiteral("DBCC CHECKDB (") + quoteIdentifier(database) +
                        QStringLiteral(") WITH NO_INFOMSGS");
    return runMaintenance(sql, progress, false);
}

void ManagementServer::dropDatabase(const QString& database)
{
    const QString sql = QStringLiteral("DROP DATABASE ") + quoteIdentifier(database);
    ensureMasterContext();
    connection().execute(sql);
}

DefaultFolders ManagementServer::defaultFolders()
{
    const StatementResult result = connection().query(
        QStringLiteral("SELECT CAST(SERVERPROPERTY('InstanceDefaultDataPath') AS nvarchar(260)), "
                       "CAST(SERVERPROPERTY('InstanceDefaultLogPath') AS nvarchar(260))"),
        m_settings.queryTimeoutSeconds);
    DefaultFolders folders;
    const ResultSet& set = firstResultSet(result);
    if (!set.rows.empty() && set.rows.front().size() >= 2) {
        folders.data = optionalText(set.rows.front()[0]);
        folders.log = optionalText(set.rows.front()[1]);
    }
    return folders;
}

std::optional<VolumeSpace> ManagementServer::volumeOfFolder(const QString& folder, int masterFileId)
{
    try {
        QString databaseId = QStringLiteral("DB_ID(N'master')");
        QString fileId = QString::number(masterFileId);
        if (!folder.isEmpty()) {
            const StatementResult inFolder = connection().query(
                QStringLiteral("SELECT TOP (1) database_id, file_id FROM sys.master_files WHERE "
                               "LEFT(physical_name, ") +
                    QString::number(folder.size()) + QStringLiteral(") = ") + quoteLiteral(folder) +
                    QStringLiteral(" ORDER BY database_id, file_id"),
                m_settings.queryTimeoutSeconds);
            const ResultSet& files = firstResultSet(inFolder);
            if (!files.rows.empty() && files.rows.front().size() >= 2) {
                databaseId = QString::number(optionalText(files.rows.front()[0]).toInt());
                fileId = QString::number(optionalText(files.rows.front()[1]).toInt());
            }
        }
        const StatementResult result =
            connection().query(QStringLiteral("SELECT volume_mount_point, available_bytes FROM "
                                              "sys.dm_os_volume_stats(") +
                                   databaseId + QStringLiteral(", ") + fileId + QLatin1Char(')'),
                               m_settings.queryTimeoutSeconds);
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

void ManagementServer::checkpointDatabase(const QString& database)
{
    executeInDatabase(database, QStringLiteral("CHECKPOINT"));
}

std::vector<BackupFileEntry> ManagementServer::restoreFileListOnly(const QString& backupFile,
                                                                   int fileNumber)
{
    const StatementResult result = connection().execute(
        QStringLiteral("RESTORE FILELISTONLY FROM DISK = ") + quoteLiteral(backupFile) +
        QStringLiteral(" WITH FILE = ") + QString::number(fileNumber));
    std::vector<BackupFileEntry> entries;
    const ResultSet& set = firstResultSet(result);
    for (const auto& row : set.rows) {
        BackupFileEntry e;
        e.logicalName = columnText(set, row, QStringLiteral("LogicalName"));
        e.physicalName = columnText(set, row, QStringLiteral("PhysicalName"));
        const QString type = columnText(set, row, QStringLiteral("Type")).trimmed();
        e.type = type.isEmpty() ? QChar() : type.front();
        e.fileGroupName = columnText(set, row, QStringLiteral("FileGroupName"));
        e.size = columnText(set, row, QStringLiteral("Size")).toLongLong();
        e.fileId = columnText(set, row, QStringLiteral("FileId")).toLongLong();
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<BackupSetHeader> ManagementServer::restoreHeaderOnly(const QString& backupFile)
{
    const StatementResult result = connection().execute(
        QStringLiteral("RESTORE HEADERONLY FROM DISK = ") + quoteLiteral(backupFile));
    std::vector<BackupSetHeader> headers;
    const ResultSet& set = firstResultSet(result);
    for (const auto& row : set.rows) {
        BackupSetHeader h;
        h.position = columnText(set, row, QStringLiteral("Position")).toInt();
        h.backupName = columnText(set, row, QStringLiteral("BackupName"));
        h.backupType = columnText(set, row, QStringLiteral("BackupType")).toInt();
        h.serverName = columnText(set, row, QStringLiteral("ServerName"));
        h.databaseName = columnText(set, row, QStringLiteral("DatabaseName"));
        const int start = set.columnIndex(QStringLiteral("BackupStartDate"));
        const int finish = set.columnIndex(QStringLiteral("BackupFinishDate"));
        if (start >= 0)
            h.backupStartDate = parseServerDateTime(row[static_cast<size_t>(start)]);
        if (finish >= 0)
            h.backupFinishDate = parseServerDateTime(row[static_cast<size_t>(finish)]);
        h.backupSize = columnText(set, row, QStringLiteral("BackupSize")).toLongLong();
        const auto flag = [&](const QString& column) {
            const QString value = columnText(set, row, column);
            return value == QStringLiteral("1") ||
                   value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
        };
        h.hasBackupChecksums = flag(QStringLiteral("HasBackupChecksums"));
        h.isCopyOnly = flag(QStringLiteral("IsCopyOnly"));
        headers.push_back(std::move(h));
    }
    return headers;
}

ServerMessages ManagementServer::restoreVerifyOnly(const QString& backupFile, int fileNumber,
                                                   bool checksum)
{
    return connection()
        .execute(QStringLiteral("RESTORE VERIFYONLY FROM DISK = ") + quoteLiteral(backupFile) +
                 QStringLiteral(" WITH FILE = ") + QString::number(fileNumber) +
                 (checksum ? QStringLiteral(", CHECKSUM") : QString()))
        .messages;
}

ManagementServer::CancelOnStop::CancelOnStop(ManagementServer& server, std::stop_token stop)
    : m_connection(server.isConnected() ? server.m_connection.get() : nullptr)
{
    if (m_connection == nullptr || !stop.stop_possible())
        return;
    OdbcConnection* connection = m_connection;
    m_callback.emplace(std::move(stop),
                       std::function<void()>([connection] { connection->cancelStatements(); }));
}

ManagementServer::CancelOnStop::~CancelOnStop()
{
    m_callback.reset(); // waits for a callback running on another thread
    if (m_connection != nullptr)
        m_connection->allowStatements();
}

} // namespace corvane
