#include "core/server/management_server.h"

#include "core/server/certificate_refusal.h"
#include "core/server/connection_string.h"
#include "core/server/connection_target.h"
#include "core/server/encryption_probe.h"
#include "core/server/logon_deadline.h"
#include "core/server/odbc_connection.h"
#include "core/server/percent_monitor.h"
#include "core/server/progress_sink.h"
#include "core/server/result_reading.h"
#include "core/server/ssrp_client.h"

#include <QProcess>

namespace corvane {

namespace {

constexpr int percentProcessed = 3211;
const QString master = QStringLiteral("master");

// FreeTDS with Encryption=off offers the server no encryption at all (Microsoft's drivers
// still encrypt the login with Encrypt=no).
bool neverEncrypts(const ConnectionTarget& target)
{
    return driverFamilyOf(target.driver) == DriverFamily::FreeTds &&
           target.encryption.compare(QStringLiteral("off"), Qt::CaseInsensitive) == 0;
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
    const bool plain = neverEncrypts(*target);
    try {
        m_connection = connectWithinDeadline(buildConnectionString(*target), loginTimeoutSeconds,
                                             logonDeadlineSeconds);
    } catch (const ServerError& error) {
        // The driver's answer is its generic "connection failed": say what it means.
        const bool probe = (required || plain) && !target->host.isEmpty() && target->port != 0;
        const ServerEncryption offered =
            probe ? probeServerEncryption(target->host, target->port) : ServerEncryption::Unknown;
        if (required && offered == ServerEncryption::NotSupported)
            throw ServerError(QStringLiteral("服务器不提供加密连接, 而设置要求加密 "
                                             "(corvane.ini 的 [Server] Encryption=require)"),
                              error.number(), error.sqlState(), error.messages());
        if (plain && offered == ServerEncryption::Required)
            throw ServerError(QStringLiteral("服务器要求加密连接 (强制加密), 而设置不使用加密 "
                                             "(corvane.ini 的 [Server] Encryption=off)"),
                              error.number(), error.sqlState(), error.messages());
        if (std::optional<ServerError> refusal = certificateRefusal(
                error, driverFamilyOf(target->driver), target->trustServerCertificate))
            throw *refusal;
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
    if (!isConnected() || !m_target)
        return std::nullopt;
    // FreeTDS with Encryption=require logs on through TLS or not at all.
    if (driverFamilyOf(m_target->driver) == DriverFamily::FreeTds &&
        m_target->encryption.compare(QStringLiteral("require"), Qt::CaseInsensitive) == 0)
        return true;
    if (neverEncrypts(*m_target))
        return false;
    if (m_target->host.isEmpty() || m_target->port == 0)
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

void ManagementServer::ensureMasterContext()
{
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
