#pragma once
// What a statement sees while it runs: its session, the sink, the instance (holding its lock),
// the sessions, backup locks, fault and request registries beside it, and helpers that send
// messages the way SQL Server does.
//
// Error convention: the statement's final error is thrown as SqlError (the batch runner sends it
// and ends the statement with DONE + DoneError). Errors that come before it, such as 3201 before
// "3013 BACKUP DATABASE is terminating abnormally.", are sent with sendError() first.

#include "engine/api/engine_api.h"
#include "engine/api/faults.h"
#include "engine/api/sql_error.h"
#include "engine/runtime/backup_locks.h"
#include "engine/runtime/request_registry.h"
#include "engine/runtime/sessions.h"
#include "engine/storage/instance.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace sandbox {

// Per-batch state shared by the statements of one batch.
struct BatchState
{
    std::optional<int32_t> firstError; // first error with severity > 10
    bool cancelled = false;
};

class ExecContext
{
public:
    ExecContext(SessionContext& session, ResultSink& sink, storage::Instance& instance,
                SessionRegistry& sessions, BackupLocks& backupLocks, FaultRegistry& faults,
                RequestRegistry::Handle& request, std::unique_lock<std::mutex>& lock,
                BatchState& batch, std::string statementText, int line);
    // A statement run inside the one `outer` runs (EXEC sp_executesql): the same session,
    // lock, request and batch, server name and delays.
    ExecContext(ExecContext& outer, std::string statementText, int line);

    SessionContext& session() { return m_session; }
    const SessionContext& session() const { return m_session; }
    ResultSink& sink() { return m_sink; }
    storage::Instance& instance() { return m_instance; }
    // The sessions and which database each is using, for DROP DATABASE (3702), RESTORE
    // (3101), single-user access (924) and sys.dm_exec_sessions.
    SessionRegistry& sessions() { return m_sessions; }
    // Running backups and shrinks (under the instance lock).
    BackupLocks& backupLocks() { return m_backupLocks; }
    FaultRegistry& faults() { return m_faults; }
    RequestRegistry::Handle& request()
    {
        return m_request;
    } // this statement in sys.dm_exec_requests
    const std::string& statementText() const { return m_statementText; }
    // For a statement that runs others inside it (EXEC sp_executesql): the lock it holds and
    // its batch's state.
    std::unique_lock<std::mutex>& lock() { return m_lock; }
    BatchState& batch() { return m_batch; }
    // @@SERVERNAME (the engine's EngineOptions::serverName), e.g. for RESTORE HEADERONLY.
    const std::string& serverName() const { return m_serverName; }
    void setServerName(std::string name) { m_serverName = std::move(name); }
    // EngineOptions::simulatedDelays: maintenance statements pace themselves as a real server.
    bool simulatedDelays() const { return m_simulatedDelays; }
    void setSimulatedDelays(bool on) { m_simulatedDelays = on; }
    int line() const { return m_line; }
    // SET LOCK_TIMEOUT of the session: -1 waits for ever.
    int64_t lockTimeoutMs() const { return m_lockTimeoutMs; }
    void setLockTimeoutMs(int64_t ms) { m_lockTimeoutMs = ms; }

    // The session's current database (USE), or nullptr when it has gone.
    storage::Database* currentDatabase();
    // Another session is using `database` (for 3101 / 3702).
    bool inUseByOtherSessions(const std::string& database) const;
    // Like inUseByOtherSessions, but first gives sessions whose client has just disconnected up
    // to `grace` to be noticed (the server learns of a closed socket a moment later). Releases
    // the lock while it waits; look databases up again afterwards. True when still in use.
    bool
    stillInUseByOtherSessions(const std::string& database,
                              std::chrono::milliseconds grace = std::chrono::milliseconds(1500));

    // INFO message; severity 10 messages (3211, 4035, 3014, 2528 ...) go out with class 0.
    void sendInfo(int32_t number, const std::string& text, uint8_t state = 1);
    // INFO + DONE(DoneMore) + flush: how progress reaches an ODBC client while the statement runs.
    void sendProgress(int32_t number, const std::string& text, uint8_t state = 1);
    // An ERROR token now (the statement continues, usually to throw its final error).
    void sendError(int32_t number, uint8_t severity, uint8_t state, const std::string& text);
    void sendError(const SqlError& error);

    // Result sets: beginResult/row on sink() directly, then report the count here so the
    // statement's DONE carries it (unless SET NOCOUNT ON).
    void setRowCount(uint64_t rows) { m_rowCount = rows; }
    std::optional<uint64_t> rowCount() const { return m_rowCount; }

    // Releases the instance lock, sleeps in short steps while polling the client's attention,
    // takes the lock again. Returns false when the client cancelled (stop at once, throw nothing:
    // the batch runner reports the cancellation). Look databases up again afterwards.
    bool sleepUnlocked(std::chrono::milliseconds duration);
    bool cancelled() const { return m_sink.cancelled(); }

    // SANDBOX DROP NEXT: throws DropConnection when a drop rule matches this statement's text.
    // The engine checks statements without progress steps itself before they run; stepped
    // statements call this after their first step, and the engine once more when such a
    // statement ended before any step (an early error), so the rule fires either way.
    void takeDrop();
    bool dropChecked() const { return m_dropChecked; }
    // A stepped statement took its SANDBOX DELAY into its steps; without this the engine sleeps.
    void noteDelaySpread() { m_delaySpread = true; }
    bool delaySpread() const { return m_delaySpread; }

private:
    SessionContext& m_session;
    ResultSink& m_sink;
    storage::Instance& m_instance;
    SessionRegistry& m_sessions;
    BackupLocks& m_backupLocks;
    FaultRegistry& m_faults;
    RequestRegistry::Handle& m_request;
    std::unique_lock<std::mutex>& m_lock;
    BatchState& m_batch;
    std::string m_statementText;
    int m_line;
    std::optional<uint64_t> m_rowCount;
    std::string m_serverName = "SANDBOX";
    bool m_simulatedDelays = true;
    bool m_dropChecked = false;
    bool m_delaySpread = false;
    int64_t m_lockTimeoutMs = -1;
};

// Throws `error` unless the session's login is sysadmin, e.g.
// requireSysadmin(ctx, errors::permissionDenied("BACKUP DATABASE", name)).
void requireSysadmin(const ExecContext& ctx, const SqlError& error);

} // namespace sandbox
