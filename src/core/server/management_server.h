#pragma once

#include "core/outcome/server_message.h"
#include "core/server/server_error.h"
#include "core/server/server_records.h"
#include "core/settings/app_settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class ProgressSink;
class OdbcConnection;
struct ConnectionTarget;

// The management object of one server connection: every administrative operation the dialogs
// use, each one sent as the fewest possible batches (one for each listing). One object per
// connection attempt; the connection is closed when the object goes. Every operation throws
// ServerError on failure; a name that cannot be quoted throws InvalidIdentifierError before
// anything is sent. The object may be used from any one thread at a time.
class ManagementServer
{
public:
    static constexpr int loginTimeoutSeconds = 10;
    // The driver's login time-out bounds each wait, not the whole logon: a server that answers
    // a byte at a time keeps it going. This bounds the whole logon.
    static constexpr int logonDeadlineSeconds = 15;
    static constexpr qsizetype maxPasswordLength = 128;

    explicit ManagementServer(AppSettings settings = AppSettings::load());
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
    // After a connect with Encryption=request: false when the server offers no encryption, so
    // the login (the password in it) travelled in the clear; std::nullopt when not known or not
    // asked for. Asks the server once (one PRELOGIN on a connection of its own).
    std::optional<bool> loginEncrypted() const;

    // Servers answering the SQL Server Resolution Protocol on the configured targets: "host" or
    // "host\instance", no duplicates, in order of arrival. Needs no connection.
    QStringList listAvailableServers() const;

    // Every database in the server's order (database_id).
    QStringList listDatabases();
    // The database `name` stands for, as sys.databases spells it: the one the server's own
    // comparison finds (its collation: width, accents, case as it rules), otherwise one equal
    // to `name` ignoring letter case (for servers that compare case-sensitively); nothing when
    // neither exists. One batch.
    std::optional<QString> findDatabase(const QString& name);
    std::vector<TableInfo> databaseTables(const QString& database);
    // The same listings a row at a time, as the server sends them (nothing kept). `onName` and
    // `onTable` may throw to end the listing.
    void forEachDatabase(const std::function<void(const QString& name)>& onName);
    void forEachTable(const QString& database,
                      const std::function<void(const TableInfo& table)>& onTable);
    // sys.databases.database_id of the database of exactly this name; nothing when absent.
    std::optional<int> databaseId(const QString& database);
    // The other user sessions in the database (not this one), in session_id order. Empty also
    // for a login without VIEW SERVER STATE, which sees its own sessions only.
    std::vector<DatabaseSession> databaseSessions(const QString& database);
    // Whether the login holds VIEW SERVER STATE, and so sees every session.
    bool canViewServerState();
    // sys.databases.user_access_desc: MULTI_USER, SINGLE_USER or RESTRICTED_USER.
    QString userAccess(const QString& database);
    // ALTER DATABASE [db] SET MULTI_USER, from master.
    void setMultiUser(const QString& database);

    // Runs `command` with `database` as the current database; returns its messages.
    ServerMessages executeInDatabase(const QString& database, const QString& command);

    // CREATE DATABASE ... FOR ATTACH; returns the server's messages joined with CR LF.
    QString attachDatabase(const QString& database, const QString& dataFile, const QString& logFile,
                           ProgressSink* progress = nullptr);
    // CREATE DATABASE ... ON (FILENAME = data file) FOR ATTACH_REBUILD_LOG: the data file alone,
    // the server makes a new log. Returns the server's messages joined with CR LF.
    QString attachDatabaseRebuildingLog(const QString& database, const QString& dataFile,
                                        ProgressSink* progress = nullptr);
    // Full backup appended to the file (NOINIT), WITH CHECKSUM unless the settings turn it
    // off, COPY_ONLY when asked. Percent on `progress`.
    ServerMessages backupDatabase(const QString& database, const QString& backupFile,
                                  ProgressSink* progress = nullptr, BackupOptions options = {});
    // From master. With closeOtherConnections the restore stands between SINGLE_USER WITH
    // ROLLBACK IMMEDIATE and MULTI_USER in one batch; the batch goes on after a failed restore,
    // so MULTI_USER is set again whenever the connection survives.
    ServerMessages restoreDatabase(const RestoreRequest& request, ProgressSink* progress = nullptr);
    // ALTER INDEX ALL ON [db].[schema].[table] REBUILD.
    ServerMessages rebuildTableIndexes(const QString& database, const QString& schema,
                                       const QString& table, ProgressSink* progress = nullptr);
    // DBCC SHRINKDATABASE (N'db', percent).
    ServerMessages shrinkDatabase(const QString& database, int targetFreePercent,
                                  ProgressSink* progress = nullptr);
    // DBCC CHECKCATALOG (N'db'): every message of the check (see isCatalogCheckClean).
    ServerMessages checkCatalog(const QString& database, ProgressSink* progress = nullptr);
    // DBCC CHECKDB ([db]) WITH NO_INFOMSGS: nothing when clean; what it finds comes as errors
    // (ServerError with every message).
    ServerMessages checkDatabase(const QString& database, ProgressSink* progress = nullptr);
    void dropDatabase(const QString& database);
    void checkpointDatabase(const QString& database);
    // SERVERPROPERTY('InstanceDefaultDataPath') and ('InstanceDefaultLogPath').
    DefaultFolders defaultFolders();
    // The volume under `folder`, found through a database file that lies in it (the default
    // folders usually hold model's and msdb's), else the volume of master's file
    // `masterFileId` (1 data, 2 log); std::nullopt when the server cannot say (no
    // sys.dm_os_volume_stats, no permission).
    std::optional<VolumeSpace> volumeOfFolder(const QString& folder, int masterFileId);

    // The files of a database (sys.master_files) in file_id order; empty when it is not there.
    std::vector<DatabaseFile> databaseFiles(const QString& database);
    std::vector<BackupFileEntry> restoreFileListOnly(const QString& backupFile, int fileNumber = 1);
    std::vector<BackupSetHeader> restoreHeaderOnly(const QString& backupFile);
    // WITH CHECKSUM only for a set that has checksums (HasBackupChecksums): otherwise 3187.
    ServerMessages restoreVerifyOnly(const QString& backupFile, int fileNumber = 1,
                                     bool checksum = false);

    const AppSettings& settings() const { return m_settings; }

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
    OdbcConnection& connection();
    ServerMessages runMaintenance(const QString& sql, ProgressSink* progress, bool watchPercent);
    void ensureMasterContext();

    AppSettings m_settings;
    std::unique_ptr<OdbcConnection> m_connection;
    std::unique_ptr<ConnectionTarget> m_target; // kept for the progress monitor's connection
    QString m_serverName;
    int m_sessionId = 0; // @@SPID, read on the first long operation
};

} // namespace corvane
