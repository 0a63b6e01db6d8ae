#include "engine/runtime/sessions.h"

#include "engine/storage/database.h"
#include "engine/util/text.h"

namespace sandbox {

void SessionRegistry::open(const SessionContext& session)
{
    std::lock_guard lock(m_mutex);
    auto [it, added] = m_sessions.try_emplace(session.spid);
    Entry& entry = it->second;
    if (added)
        entry.session.loginTime = storage::currentDateTime();
    entry.session.spid = session.spid;
    entry.session.login = session.login;
    entry.session.host = session.host;
    entry.session.program = session.app;
    if (!m_ended.count(session.spid)) // an ended session is in no database any more
        entry.session.database = session.database;
    entry.session.sysadmin = session.sysadmin;
    if (session.connection) {
        entry.session.connection = session.connection;
        entry.session.connectTime = storage::dateTimeAt(session.connection->connectTime);
    }
    if (session.endConnection)
        entry.endConnection = session.endConnection;
}

void SessionRegistry::setDatabase(int spid, const std::string& database)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_sessions.find(spid); it != m_sessions.end())
        it->second.session.database = database;
}

void SessionRegistry::setOptions(int spid, const SessionOptions& options)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_sessions.find(spid); it != m_sessions.end())
        it->second.session.options = options;
}

void SessionRegistry::close(int spid)
{
    std::lock_guard lock(m_mutex);
    m_sessions.erase(spid);
    m_ended.erase(spid);
}

std::vector<SessionRegistry::Session> SessionRegistry::snapshot() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Session> out;
    for (const auto& [spid, entry] : m_sessions)
        out.push_back(entry.session);
    return out;
}

std::vector<int> SessionRegistry::othersIn(const std::string& database, int spid) const
{
    std::lock_guard lock(m_mutex);
    std::vector<int> out;
    for (const auto& [id, entry] : m_sessions)
        if (id != spid && text::equalsIgnoreCase(entry.session.database, database))
            out.push_back(id);
    return out;
}

void SessionRegistry::end(int spid)
{
    // Called under the registry's lock so the connection cannot go away meanwhile: it
    // unregisters (close) before it is destroyed.
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(spid);
    if (it == m_sessions.end())
        return;
    m_ended[spid] = true;
    it->second.session.database.clear();
    if (it->second.endConnection)
        it->second.endConnection();
}

bool SessionRegistry::ended(int spid) const
{
    std::lock_guard lock(m_mutex);
    return m_ended.count(spid) != 0;
}

} // namespace sandbox
