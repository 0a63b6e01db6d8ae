#include "engine/exec/exec_context.h"

#include <thread>

namespace sandbox {

ExecContext::ExecContext(SessionContext& session, ResultSink& sink, storage::Instance& instance,
                         SessionRegistry& sessions, BackupLocks& backupLocks, FaultRegistry& faults,
                         RequestRegistry::Handle& request, std::unique_lock<std::mutex>& lock,
                         BatchState& batch, std::string statementText, int line)
    : m_session(session), m_sink(sink), m_instance(instance), m_sessions(sessions),
      m_backupLocks(backupLocks), m_faults(faults), m_request(request), m_lock(lock),
      m_batch(batch), m_statementText(std::move(statementText)), m_line(line)
{
}

ExecContext::ExecContext(ExecContext& outer, std::string statementText, int line)
    : ExecContext(outer.m_session, outer.m_sink, outer.m_instance, outer.m_sessions,
                  outer.m_backupLocks, outer.m_faults, outer.m_request, outer.m_lock, outer.m_batch,
                  std::move(statementText), line)
{
    m_serverName = outer.m_serverName;
    m_simulatedDelays = outer.m_simulatedDelays;
}

storage::Database* ExecContext::currentDatabase()
{
    return m_instance.find(m_session.database);
}

bool ExecContext::inUseByOtherSessions(const std::string& database) const
{
    return m_sessions.inUseByOthers(database, m_session.spid);
}

bool ExecContext::stillInUseByOtherSessions(const std::string& database,
                                            std::chrono::milliseconds grace)
{
    const auto until = std::chrono::steady_clock::now() + grace;
    while (inUseByOtherSessions(database)) {
        if (std::chrono::steady_clock::now() >= until)
            return true;
        if (!sleepUnlocked(std::chrono::milliseconds(20)))
            return true;
    }
    return false;
}

void ExecContext::sendInfo(int32_t number, const std::string& text, uint8_t state)
{
    Message m;
    m.number = number;
    m.state = state;
    m.severity = 0;
    m.text = text;
    m.line = m_line;
    m_sink.message(m);
}

void ExecContext::sendProgress(int32_t number, const std::string& text, uint8_t state)
{
    sendInfo(number, text, state);
    m_sink.done(DoneMore, 0, 0);
    m_sink.flush();
}

void ExecContext::sendError(int32_t number, uint8_t severity, uint8_t state,
                            const std::string& text)
{
    Message m;
    m.number = number;
    m.state = state;
    m.severity = severity;
    m.text = text;
    m.line = m_line;
    m_sink.message(m);
    if (severity > 10 && !m_batch.firstError)
        m_batch.firstError = number;
}

void ExecContext::sendError(const SqlError& error)
{
    sendError(error.number(), error.severity(), error.state(), error.text());
}

bool ExecContext::sleepUnlocked(std::chrono::milliseconds duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    const bool wasLocked = m_lock.owns_lock();
    if (wasLocked)
        m_lock.unlock();
    bool ok = true;
    while (std::chrono::steady_clock::now() < until) {
        if (m_sink.cancelled()) {
            ok = false;
            break;
        }
        const auto left = until - std::chrono::steady_clock::now();
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(10)));
    }
    if (m_sink.cancelled())
        ok = false;
    if (wasLocked)
        m_lock.lock();
    if (!ok)
        m_batch.cancelled = true;
    return ok;
}

void ExecContext::takeDrop()
{
    m_dropChecked = true;
    if (m_faults.takeDrop(m_statementText))
        throw DropConnection{};
}

void requireSysadmin(const ExecContext& ctx, const SqlError& error)
{
    if (!ctx.session().sysadmin)
        throw error;
}

} // namespace sandbox
