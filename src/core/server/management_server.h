#pragma once

#include "core/server/backup_statements.h"
#include "core/server/catalog_statements.h"
#include "core/server/database_statements.h"
#include "core/server/maintenance_statements.h"
#include "core/server/restore_history_statements.h"
#include "core/server/server_error.h"
#include "core/settings/app_settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace corvane {

class ProgressSink;
class OdbcConnection;
struct ConnectionTarget;

// One server connection: its logon (bounded by a deadline), the local service's start, server
// discovery and the encryption question; the statements come in groups obtained from it
// (catalog(), databases(), backups(), maintenance()), each statement sent as the fewest
// possible batches. One object per connection attempt; the connection is closed when the
// object goes. Every operation throws ServerError on failure; a name that cannot be quoted
// throws InvalidIdentifierError before anything is sent. The object may be used from any one
// thread at a time.
class ManagementServer
{
public:
    static constexpr int loginTimeoutSeconds = 10;
    // The driver's login time-out bounds each wait, not the whole logon: a server that answers
    // a byte at a time keeps it going. This bounds the whole logon.
    static constexpr int logonDeadlineSeconds = 15;
    static constexpr qsizetype maxPasswordLength = 128;

    explicit ManagementServer(AppSettings settings);
    ~ManagementServer();
    ManagementServer(const ManagementServer&) = delete;
    ManagementServer& operator=(const ManagementServer&) = delete;

    // Connects with SQL Server authentication; login time-out 10 s. `server` accepts "(Local)"
    // and "." (any case) for the local server setting, "host", "host,port", "host\instance".
    void connectServer(const QString& server, const QString& login, const QString& password);
    // Starts the local server's service with the configured command, then connects.
    void startServerAndConnect(const QString& server, const QString& login,
                               const QString& password);
    bool isConnected() const;
    // The server name as given to the successful connect; empty when not connected.
    QString connectedServerName() const;
    // 1 = running (connected), 0 = unknown.
    int serverStatus() const;
    // After a connect: whether the login (the password in it) was encrypted. With FreeTDS, true
    // for Encryption=require and false for off (it never encrypts then); otherwise what the
    // server offers, asked once (one PRELOGIN on a connection of its own), and std::nullopt when
    // that is not known.
    std::optional<bool> loginEncrypted() const;

    // Servers answering the SQL Server Resolution Protocol on the configured targets: "host" or
    // "host\instance", no duplicates, in order of arrival. Needs no connection.
    QStringList listAvailableServers() const;

    CatalogStatements catalog() { return CatalogStatements(*this); }
    DatabaseStatements databases() { return DatabaseStatements(*this); }
    BackupStatements backups() { return BackupStatements(*this); }
    MaintenanceStatements maintenance() { return MaintenanceStatements(*this); }
    RestoreHistoryStatements restoreHistory() { return RestoreHistoryStatements(*this); }

    // For the life of the returned object, a stop requested on `stop` ends the statement in
    // flight and refuses further ones (they fail with ServerError). Only for statements that
    // can end half-way without harm: listings, a backup, a test restore.
    class CancelOnStop
    {
    public:
        CancelOnStop(ManagementServer& server, std::stop_token stop);
        ~CancelOnStop();
        CancelOnStop(const CancelOnStop&) = delete;
        CancelOnStop& operator=(const CancelOnStop&) = delete;

    private:
        OdbcConnection* m_connection;
        std::optional<std::stop_callback<std::function<void()>>> m_callback;
    };

private:
    friend class CatalogStatements;
    friend class DatabaseStatements;
    friend class BackupStatements;
    friend class MaintenanceStatements;
    friend class RestoreHistoryStatements;

    // The open connection; ServerError when there is none.
    OdbcConnection& connection();
    int queryTimeoutSeconds() const { return m_settings.queryTimeoutSeconds; }
    // A statement that runs as long as it needs: its messages on `progress` as they come, and
    // with `watchPercent` its percent complete, read from a second connection while it runs.
    ServerMessages runMaintenance(const QString& sql, ProgressSink* progress, bool watchPercent);
    // RESTORE refuses to run from inside the database it restores (3102): master first.
    void ensureMasterContext();

    AppSettings m_settings;
    std::unique_ptr<OdbcConnection> m_connection;
    std::unique_ptr<ConnectionTarget> m_target; // kept for the progress monitor's connection
    QString m_serverName;
    int m_sessionId = 0; // @@SPID, read on the first long operation
};

} // namespace corvane
